"""Speed of the corvath package: a benchmark, not a test (nothing here fails on a stopwatch).

    build/python-venv/bin/python python/benchmarks/speed.py [--maps DIR] [--only single,batch,dask,baselines]

Four measurements, each printed as a Markdown table (the README's Python
section quotes one run):

single     one query from Python (grid.find_path, shortest, no corner
           cutting, prepared grid) on arena2, every .scen line timed alone
           `--passes` times, its median set beside the same query's median
           in C (bench/thread_scaling --line-times, run by this script on
           the same lines): the median over the lines of each, and of the
           difference per line.
batch      grid.find_paths over every .scen line of every map in DIR (each
           map prepared first, untimed), on 1, 2, 4 and 8 threads: queries
           per second over all maps, the median of `--rounds` rounds, and
           the ratio to one thread.
dask       corvath.dask.Runner.find_paths over the same lines on a
           LocalCluster of 1, 2 and 4 worker processes (one thread each) on
           127.0.0.1, map by map, each map shipped and prepared on every
           worker before the timed rounds (Runner.prepare, timed apart), and
           one Runner.run_scenarios over the folder (loading, shipping and
           the workers' builds included): queries per second beside the
           single-process batch on as many threads.
baselines  scikit-image's route_through_array (fully connected, geometric:
           octile costs, corners cut) and networkx's astar_path on a
           grid_2d_graph of the free cells with diagonal edges of weight
           sqrt 2 where both side cells are free (the no-corner-cut rule of
           corvath's shortest search; its lengths are checked equal) with the
           octile estimate, on `--sample` .scen lines of arena2 and brc202d
           spread over their buckets: the median time per query of each and
           the median of the per-query ratios to corvath's find_path.

Needs the package installed (python/test_package.sh makes build/python-venv),
Debian's python3-distributed for dask, and python3-skimage and
python3-networkx for the baselines (scripts/install-deps.sh bench); a part
whose packages are missing is left out, saying why. The thread_scaling tool
comes from a CMake build of the tree with benchmarks (build/ by default).
"""

import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import corvath

ROOT = Path(__file__).resolve().parents[2]


def read_scen(path):
    """(starts, goals) as (k, 2) int32 arrays of (x, y), and each line's bucket."""
    starts, goals, buckets = [], [], []
    with open(path, encoding="ascii") as lines:
        for line in lines:
            fields = line.split()
            if len(fields) < 9 or fields[0] == "version":
                continue
            buckets.append(int(fields[0]))
            starts.append((int(fields[4]), int(fields[5])))
            goals.append((int(fields[6]), int(fields[7])))
    return np.array(starts, dtype=np.int32), np.array(goals, dtype=np.int32), np.array(buckets)


def maps_in(folder):
    return sorted(p for p in Path(folder).glob("*.map") if Path(str(p) + ".scen").is_file())


def load(map_path):
    grid = corvath.Grid.from_map_file(map_path)
    starts, goals, buckets = read_scen(str(map_path) + ".scen")
    grid.prepare("shortest", "no_corner_cut")
    return grid, starts, goals, buckets


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---:" if i else "---" for i in range(len(header))) + "|")
    for row in rows:
        print("| " + " | ".join(str(cell) for cell in row) + " |")
    print(flush=True)


# --- one query from Python against C ------------------------------------------


def single(args):
    map_path = Path(args.maps) / "arena2.map"
    tool = Path(args.tool)
    if not tool.is_file():
        print(f"single: left out, no {tool} (build the tree with benchmarks, or give --tool)\n")
        return
    grid, starts, goals, _ = load(map_path)
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "lines"
        subprocess.run([str(tool), str(map_path), "--line-times", str(out), "--passes", str(args.passes)],
                       check=True, stdout=subprocess.DEVNULL)
        c_times = [float(line.split()[1]) for line in out.read_text().splitlines()]
    clock = time.perf_counter_ns
    pairs = [(tuple(s), tuple(g)) for s, g in zip(starts.tolist(), goals.tolist())]
    times = [[] for _ in pairs]
    for run in range(args.passes + 1):
        for i, (s, g) in enumerate(pairs):
            t0 = clock()
            grid.find_path(s, g)
            t1 = clock()
            if run:
                times[i].append((t1 - t0) / 1000)
    py_times = [statistics.median(t) for t in times]
    over = [p - c for p, c in zip(py_times, c_times)]
    print(f"One query on arena2 ({len(pairs)} .scen lines, each the median of {args.passes} passes; "
          "shortest, no corner cutting, prepared):\n")
    table(["", "median per query (us)"],
          [["C (corvath_find_path)", f"{statistics.median(c_times):.2f}"],
           ["Python (Grid.find_path)", f"{statistics.median(py_times):.2f}"],
           ["overhead, median of the per-line differences", f"{statistics.median(over):.2f}"]])


# --- batches on threads ----------------------------------------------------------


def batch_rates(loaded, thread_counts, rounds):
    """{threads: median queries/s over the rounds}, all maps per round."""
    total = sum(len(s) for _, s, _, _ in loaded)
    rates = {t: [] for t in thread_counts}
    for _ in range(rounds):
        for t in thread_counts:
            seconds = 0.0
            for grid, starts, goals, _ in loaded:
                t0 = time.perf_counter()
                grid.find_paths(starts, goals, threads=t)
                seconds += time.perf_counter() - t0
            rates[t].append(total / seconds)
    return {t: statistics.median(r) for t, r in rates.items()}


def batch(args, loaded):
    total = sum(len(s) for _, s, _, _ in loaded)
    counts = [1, 2, 4, 8]
    rates = batch_rates(loaded, counts, args.rounds)
    print(f"Batches (Grid.find_paths) over every .scen line of {len(loaded)} maps ({total} queries), "
          f"median of {args.rounds} rounds, {os.cpu_count()} cores (shared):\n")
    table(["threads", "queries/s", "ratio to 1 thread"],
          [[t, f"{rates[t]:,.0f}", f"{rates[t] / rates[1]:.2f}"] for t in counts])
    return rates


# --- dask -------------------------------------------------------------------------


def dask_rates(args, loaded, local_rates):
    try:
        import distributed
        import corvath.dask as corvath_dask
    except ImportError as error:
        print(f"dask: left out ({error})\n")
        return
    total = sum(len(s) for _, s, _, _ in loaded)
    rows = []
    for workers in (1, 2, 4):
        cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                           host="127.0.0.1", dashboard_address=None,
                                           worker_dashboard_address=None)
        with distributed.Client(cluster) as client:
            client.wait_for_workers(workers)
            runner = corvath_dask.Runner(client)
            t0 = time.perf_counter()
            for grid, _, _, _ in loaded:  # ships each map, each worker prepares it
                runner.prepare(grid)
            ready = time.perf_counter() - t0
            rates = []
            for _ in range(args.rounds):
                t0 = time.perf_counter()
                for grid, starts, goals, _ in loaded:
                    runner.find_paths(grid, starts, goals)
                rates.append(total / (time.perf_counter() - t0))
            runner.close()
            t0 = time.perf_counter()
            runner.run_scenarios(args.maps)
            whole = total / (time.perf_counter() - t0)
        cluster.close()
        local = local_rates.get(workers) if local_rates else None
        rows.append([workers, f"{ready:.1f}", f"{statistics.median(rates):,.0f}", f"{whole:,.0f}",
                     f"{local:,.0f}" if local else "-",
                     f"{statistics.median(rates) / local:.2f}" if local else "-"])
    print(f"corvath.dask on a LocalCluster on 127.0.0.1 (worker processes of one thread each), the same "
          f"{total} queries, median of {args.rounds} rounds, after the maps were shipped and prepared:\n")
    print("(run_scenarios: one call over the folder, each map loaded, shipped and its maps built by the "
          "workers as the queries go, all maps' tasks at once.)\n")
    table(["workers", "ship and prepare (s)", "dask queries/s", "run_scenarios queries/s",
           "one process, as many threads", "ratio"], rows)


# --- scikit-image and networkx ------------------------------------------------------


def sample_lines(buckets, count):
    """`count` line indices spread evenly over the lines (so over the buckets)."""
    n = len(buckets)
    return sorted({min(n - 1, round(i * (n - 1) / max(1, count - 1))) for i in range(count)})


def octile(a, b):
    dx, dy = abs(a[0] - b[0]), abs(a[1] - b[1])
    return max(dx, dy) + (math.sqrt(2) - 1) * min(dx, dy)


def grid_graph(walls, nx):
    """grid_2d_graph of the free cells (nodes (y, x)), with diagonal edges where both side cells are free."""
    height, width = walls.shape
    graph = nx.grid_2d_graph(height, width)
    graph.remove_nodes_from([(int(y), int(x)) for y, x in zip(*np.nonzero(walls))])
    nx.set_edge_attributes(graph, 1.0, "weight")
    free = ~walls
    for y in range(height - 1):
        for x in range(width):
            for dx in (-1, 1):
                nx_ = x + dx
                if 0 <= nx_ < width and free[y, x] and free[y + 1, nx_] and free[y, nx_] and free[y + 1, x]:
                    graph.add_edge((y, x), (y + 1, nx_), weight=math.sqrt(2))
    return graph


def timed(call, repeats):
    best = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        result = call()
        best.append(time.perf_counter() - t0)
    return statistics.median(best) * 1e6, result


def baselines(args):
    missing = []
    try:
        from skimage.graph import route_through_array
    except ImportError:
        route_through_array = None
        missing.append("scikit-image (python3-skimage)")
    try:
        import networkx as nx
    except ImportError:
        nx = None
        missing.append("networkx (python3-networkx)")
    if missing:
        print(f"baselines: {' and '.join(missing)} left out (scripts/install-deps.sh bench)\n")
    if route_through_array is None and nx is None:
        return
    rows = []
    for name in ("arena2", "brc202d"):
        grid, starts, goals, buckets = load(Path(args.maps) / f"{name}.map")
        walls = grid.walls
        costs = np.where(walls, np.inf, 1.0)
        graph = grid_graph(walls, nx) if nx else None
        ours, sk, net, sk_ratio, nx_ratio = [], [], [], [], []
        for i in sample_lines(buckets, args.sample):
            s, g = tuple(starts[i].tolist()), tuple(goals[i].tolist())
            us, path = timed(lambda: grid.find_path(s, g), 5)
            ours.append(us)
            if route_through_array:
                t, _ = timed(lambda: route_through_array(costs, (s[1], s[0]), (g[1], g[0]), fully_connected=True,
                                                         geometric=True), 1)
                sk.append(t)
                sk_ratio.append(t / us)
            if graph is not None:
                t, nodes = timed(lambda: nx.astar_path(graph, (s[1], s[0]), (g[1], g[0]),
                                                       heuristic=lambda a, b: octile(a, b), weight="weight"), 1)
                length = sum(octile(a, b) for a, b in zip(nodes, nodes[1:]))
                if abs(length - path.length) > 1e-6:
                    raise SystemExit(f"{name} line {i}: networkx's length {length} is not corvath's {path.length}")
                net.append(t)
                nx_ratio.append(t / us)
        row = [name, len(ours), f"{statistics.median(ours):.1f}"]
        row += [f"{statistics.median(sk):,.0f}", f"{statistics.median(sk_ratio):,.0f}x"] if sk else ["-", "-"]
        row += [f"{statistics.median(net):,.0f}", f"{statistics.median(nx_ratio):,.0f}x"] if net else ["-", "-"]
        rows.append(row)
    print("Beside scikit-image and networkx (median time per query in us, median of the per-query ratios to "
          "corvath's find_path):\n")
    table(["map", "queries", "corvath", "route_through_array", "ratio", "networkx astar_path", "ratio"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--maps", default=str(ROOT.parent / "shared" / "benchmarks"),
                        help="folder of NAME.map with NAME.map.scen beside (default: ../shared/benchmarks)")
    parser.add_argument("--tool", default=str(ROOT / "build" / "bench" / "thread_scaling" / "thread_scaling"),
                        help="the thread_scaling tool, for the C side of 'single'")
    parser.add_argument("--only", default="single,batch,dask,baselines", help="parts to run, comma-separated")
    parser.add_argument("--passes", type=int, default=20, help="single: timed passes over arena2's lines (20)")
    parser.add_argument("--rounds", type=int, default=3, help="batch and dask: timed rounds (3)")
    parser.add_argument("--sample", type=int, default=30, help="baselines: .scen lines per map (30)")
    args = parser.parse_args()
    parts = set(args.only.split(","))
    if not maps_in(args.maps):
        sys.exit(f"speed.py: no NAME.map with NAME.map.scen in {args.maps}")
    print(f"corvath {corvath.__version__}, library {corvath.library_version}, Python {sys.version.split()[0]}\n")
    if "single" in parts:
        single(args)
    local_rates = None
    if parts & {"batch", "dask"}:
        loaded = [load(p) for p in maps_in(args.maps)]
        if "batch" in parts:
            local_rates = batch(args, loaded)
        if "dask" in parts:
            if local_rates is None:
                local_rates = batch_rates(loaded, [1, 2, 4], args.rounds)
            dask_rates(args, loaded, local_rates)
    if "baselines" in parts:
        baselines(args)


if __name__ == "__main__":
    main()
