"""Batches of queries across a dask.distributed cluster.

    >>> from distributed import Client, LocalCluster
    >>> import corvath, corvath.dask
    >>> client = Client(LocalCluster(n_workers=2, processes=True))   # doctest: +SKIP
    >>> runner = corvath.dask.Runner(client)                           # doctest: +SKIP
    >>> paths = runner.find_paths(grid, starts, goals)                 # doctest: +SKIP

A Runner ships each grid to every worker once (client.scatter with
broadcast) and keeps it there while the grid reads the same edit_count: the
queries of later batches on the same grid travel alone. The queries are dealt
into chunks (chunk k takes every n-th query from the k-th on), each chunk a
task that runs Grid.find_paths on the worker's copy and returns its answers
pickled as one object; the results come back in the order of the queries,
the same answers as grid.find_paths on the client.

Needs Debian's python3-distributed (the package imports without it; this
module raises ImportError saying so).
"""

import math
import pickle
import uuid

try:
    import distributed
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError(
        "corvath.dask needs dask.distributed, which is not installed "
        "(Debian: apt-get install python3-distributed)"
    ) from error

import numpy as np

from ._corvath import Grid

__all__ = ["Runner", "find_paths"]


# A worker's own copies of the grids shipped to it, by the name of their
# shipment, kept with everything they built. Dask may drop a broadcast copy
# from a worker's memory (its active memory manager keeps one replica of
# data no task waits for) and fetch it again for a later task: a new copy,
# which would build its maps again. The first copy a worker saw is used
# instead, until the Runner forgets the grid.
_worker_grids = {}


def _worker_copy(grid, name):
    return _worker_grids.setdefault(name, grid)


def _forget_copy(name):
    _worker_grids.pop(name, None)


def _run_chunk(grid, name, starts, goals, method, rule, threads, cells, cost_rule="mean", centres=False):
    """One task on a worker: a batch on the worker's copy of the grid,
    pickled here as one object: dask would otherwise serialize a list item
    by item, which costs several times the search."""
    paths = _worker_copy(grid, name).find_paths(starts, goals, method=method, rule=rule, threads=threads,
                                                cells=cells, cost_rule=cost_rule, centres=centres)
    return pickle.dumps(paths, protocol=pickle.HIGHEST_PROTOCOL)


def _prepare(grid, name, method, rule):
    """One task on a worker: its copy of the grid prepared."""
    _worker_copy(grid, name).prepare(method, rule)


def _cells(name, cells):
    array = np.asarray(cells)
    if array.ndim != 2 or array.shape[1] != 2:
        raise ValueError(f"{name} must have shape (k, 2) of (x, y) cells, got {array.shape}")
    if array.size and array.dtype.kind not in "iu":
        raise ValueError(f"{name} must hold integers, got dtype {array.dtype}")
    return array.astype(np.int32, copy=False) if array.size else np.zeros((0, 2), dtype=np.int32)


class Runner:
    """Runs batches of queries on the workers of a distributed.Client.

    client  a distributed.Client

    Grids are shipped to every worker once each and kept there (see
    find_paths); forget(grid) or close() lets the workers drop them.
    """

    def __init__(self, client):
        if not isinstance(client, distributed.Client):
            raise TypeError(f"Runner takes a distributed.Client, got {type(client).__name__}")
        self.client = client
        self._shipped = {}  # id(grid) -> (grid, edit_count, future, the workers' name of their copies)

    def shipped(self, grid):
        """The future of `grid` on every worker: scattered (broadcast) the
        first time, and again only after the grid was edited."""
        return self._shipment(grid)[0]

    def _shipment(self, grid):
        """(future, name): the grid's shipment, and the name the workers
        keep their copies by (in a task's arguments the future's key itself
        would be taken for the grid)."""
        if not isinstance(grid, Grid):
            raise TypeError(f"find_paths searches a corvath.Grid, got {type(grid).__name__}")
        entry = self._shipped.get(id(grid))
        if entry is not None and entry[0] is grid and entry[1] == grid.edit_count:
            return entry[2], entry[3]
        if entry is not None:
            self._release(entry[2], entry[3])
        future = self.client.scatter(grid, broadcast=True, hash=False)
        name = f"corvath-copy-{uuid.uuid4().hex}"
        self._shipped[id(grid)] = (grid, grid.edit_count, future, name)
        return future, name

    def prepare(self, grid, method="shortest", rule=None):
        """Grid.prepare(method, rule) on every worker's copy of `grid`, all
        workers at once (each worker builds its own). Without it the first
        tasks on each worker build the same as they go; a worker that joins
        later does so too."""
        shipped, name = self._shipment(grid)
        grid.find_paths(np.zeros((0, 2), np.int32), np.zeros((0, 2), np.int32), method=method, rule=rule)
        futures = [
            self.client.submit(_prepare, shipped, name, method, rule, workers=[worker],
                               allow_other_workers=False, pure=False)
            for worker in self.client.scheduler_info()["workers"]
        ]
        self.client.gather(futures)

    def forget(self, grid):
        """Lets the workers drop their copy of `grid`."""
        entry = self._shipped.pop(id(grid), None)
        if entry is not None:
            self._release(entry[2], entry[3])

    def _release(self, future, name):
        """The shipment and every worker's own copy of it dropped."""
        self.client.run(_forget_copy, name, on_error="ignore")
        future.release()

    def close(self):
        """Lets the workers drop every grid this runner shipped."""
        for grid, *_ in list(self._shipped.values()):
            self.forget(grid)

    def find_paths(self, grid, starts, goals, method="shortest", rule=None, cells=False, chunk_size=None,
                   threads_per_task=1, cost_rule="mean", centres=False):
        """The answers of grid.find_paths(starts, goals, method, rule,
        cells=cells, cost_rule=cost_rule, centres=centres), computed on the
        cluster: a list of Path or None in the order of the queries. The
        grid travels with its walls and costs.

        chunk_size        queries per task (at most; a chunk takes every
                          n-th query); None: enough chunks for two per
                          worker thread
        threads_per_task  threads of each task's find_paths on its worker

        Arguments are checked on the client first, with the errors of
        Grid.find_paths; the first error a task meets is raised here.
        """
        return self._collect(self._submit(grid, starts, goals, method, rule, cells, chunk_size, threads_per_task,
                                          cost_rule, centres))

    def run_scenarios(self, folder, method="shortest", rule=None, cells=False, chunk_size=None,
                      threads_per_task=1, centres=False):
        """Every .scen line of every NAME.map in `folder` that has its
        NAME.map.scen beside it: a dict from each map's path (name order) to
        (Scenarios, list of Path or None in the order of its lines). The
        tasks of all maps are submitted before any answer is gathered.
        chunk_size None: enough chunks of each map for two per worker
        thread. See find_paths and corvath.scenarios.read_scenarios."""
        from .scenarios import read_scenarios, scenario_maps

        runs = []
        for map_path in scenario_maps(folder):
            grid = Grid.from_map_file(map_path)
            lines = read_scenarios(map_path.with_name(map_path.name + ".scen"))
            submitted = self._submit(grid, lines.starts, lines.goals, method, rule, cells, chunk_size,
                                     threads_per_task, "mean", centres)
            runs.append((map_path, grid, lines, submitted))
        answers = {}
        for map_path, grid, lines, submitted in runs:
            answers[map_path] = (lines, self._collect(submitted))
            self.forget(grid)
        return answers

    def _submit(self, grid, starts, goals, method, rule, cells, chunk_size, threads_per_task, cost_rule="mean",
                centres=False):
        """The batch's tasks, submitted: (futures, chunks, queries)."""
        starts, goals = _cells("starts", starts), _cells("goals", goals)
        if len(starts) != len(goals):
            raise ValueError(f"starts and goals must have the same number of rows, got {len(starts)} and "
                             f"{len(goals)}")
        if len(starts) == 0:
            return [], 0, 0
        # The client's own check of method, rule and options, on no query.
        grid.find_paths(np.zeros((0, 2), np.int32), np.zeros((0, 2), np.int32), method=method, rule=rule,
                        cells=cells, cost_rule=cost_rule, centres=centres)
        for name, array in (("start", starts), ("goal", goals)):
            outside = np.nonzero((array[:, 0] < 0) | (array[:, 0] >= grid.width) | (array[:, 1] < 0) |
                                 (array[:, 1] >= grid.height))[0]
            if len(outside):
                grid.find_paths(starts[outside[:1]], goals[outside[:1]])  # raises OutOfRangeError
        nthreads = self.client.nthreads()
        if chunk_size is None:
            chunk_size = math.ceil(len(starts) / (2 * (sum(nthreads.values()) or 1)))
        if chunk_size < 1:
            raise ValueError(f"chunk_size must be at least 1, got {chunk_size}")
        shipped, name = self._shipment(grid)
        # Chunk k takes every chunks-th query from k on, so that each chunk
        # gets the same mix of short and long queries (a .scen file lists
        # them by length): no chunk is left running alone at the end.
        chunks = math.ceil(len(starts) / chunk_size)
        # Each worker is first offered its share, by its thread count: left
        # to itself the scheduler may pile them on a few. The offer is loose,
        # so that another worker takes a chunk whose worker is gone or busy.
        offered = [address for address, count in sorted(nthreads.items()) for _ in range(max(1, count))]
        futures = [
            self.client.submit(_run_chunk, shipped, name, starts[k::chunks], goals[k::chunks], method,
                               rule, threads_per_task, cells, cost_rule, centres, pure=False,
                               workers=[offered[k % len(offered)]] if offered else None,
                               allow_other_workers=True)
            for k in range(chunks)
        ]
        return futures, chunks, len(starts)

    def _collect(self, submitted):
        futures, chunks, queries = submitted
        results = [None] * queries
        for k, chunk in enumerate(self.client.gather(futures)):
            results[k::chunks] = pickle.loads(chunk)
        return results


def find_paths(client, grid, starts, goals, **options):
    """One batch on the cluster of `client` (see Runner.find_paths); the
    grid is shipped for this batch alone. Keep a Runner to ship each grid
    once for many batches."""
    runner = Runner(client)
    try:
        return runner.find_paths(grid, starts, goals, **options)
    finally:
        runner.close()
