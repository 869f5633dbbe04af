"""corvath.dask on a real LocalCluster of two worker processes on
127.0.0.1: the answers of a local batch, in order, each grid shipped once."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import corvath
from reference import as_real_tuple, as_tuple, seeded_costs, seeded_queries, seeded_walls

distributed = pytest.importorskip("distributed", reason="dask.distributed (python3-distributed) is not installed")
corvath_dask = pytest.importorskip("corvath.dask")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, host="127.0.0.1",
                                       dashboard_address=":0", worker_dashboard_address=":0")
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


def test_cluster_batches_equal_local_ones(client):
    walls = seeded_walls(8, 120, 90, 0.3)
    grid = corvath.Grid(walls)
    runner = corvath_dask.Runner(client)
    for method, rule, cells in [("shortest", None, False), ("shortest", "pass_corner", True),
                                ("jump_point", None, False), ("astar", None, True)]:
        starts, goals = seeded_queries(len(method), walls, 400)
        local = [as_tuple(p) for p in grid.find_paths(starts, goals, method=method, rule=rule, cells=cells)]
        remote = runner.find_paths(grid, starts, goals, method=method, rule=rule, cells=cells, chunk_size=37)
        assert [as_tuple(p) for p in remote] == local
        assert any(p is None for p in local) and any(p is not None for p in local)


def test_cluster_batches_with_costs_and_any_angle_equal_local_ones(client):
    walls = seeded_walls(12, 80, 60, 0.3)
    grid = corvath.Grid(walls)
    grid.costs = seeded_costs(12, 80, 60)
    runner = corvath_dask.Runner(client)
    starts, goals = seeded_queries(12, walls, 300)
    for options in [dict(cost_rule="enter"), dict(rule="free_diagonal"), dict(method="any_angle", centres=True),
                    dict(method="jump_point", cost_rule="enter")]:
        local = [as_real_tuple(p) for p in grid.find_paths(starts, goals, **options)]
        remote = runner.find_paths(grid, starts, goals, chunk_size=41, **options)
        assert [as_real_tuple(p) for p in remote] == local, options
    grid.cost_at[0:30, 0:40] = 15.0  # a cost edit ships the grid again
    local = [as_real_tuple(p) for p in grid.find_paths(starts, goals, cost_rule="enter")]
    assert [as_real_tuple(p) for p in runner.find_paths(grid, starts, goals, cost_rule="enter")] == local
    with pytest.raises(ValueError, match="unknown cost rule"):
        runner.find_paths(grid, starts, goals, cost_rule="max")
    runner.close()


def test_each_grid_is_shipped_to_each_worker_once(client):
    grid = corvath.Grid(seeded_walls(9, 60, 60, 0.2))
    runner = corvath_dask.Runner(client)
    starts, goals = seeded_queries(9, grid.walls, 50)
    runner.find_paths(grid, starts, goals)
    first = runner.shipped(grid)
    assert set(client.who_has([first])[first.key]) == set(client.scheduler_info()["workers"])
    runner.find_paths(grid, starts, goals)
    assert runner.shipped(grid).key == first.key
    grid.set_wall(0, 0, True)  # an edit ships the new walls
    again = runner.find_paths(grid, starts, goals)
    assert runner.shipped(grid).key != first.key
    assert [as_tuple(p) for p in again] == [as_tuple(p) for p in grid.find_paths(starts, goals)]
    runner.close()


def test_one_off_batch_and_refusals(client):
    grid = corvath.Grid(20, 20)
    assert [as_tuple(p) for p in corvath_dask.find_paths(client, grid, [[0, 0], [3, 3]], [[19, 19], [3, 3]])] == \
        [as_tuple(p) for p in grid.find_paths([[0, 0], [3, 3]], [[19, 19], [3, 3]])]
    assert corvath_dask.find_paths(client, grid, np.zeros((0, 2), int), np.zeros((0, 2), int)) == []
    with pytest.raises(IndexError, match=r"goal \(20, 0\) is outside"):
        corvath_dask.find_paths(client, grid, [[0, 0]], [[20, 0]])
    with pytest.raises(ValueError, match="unknown method"):
        corvath_dask.find_paths(client, grid, [[0, 0]], [[1, 0]], method="fastest")
    with pytest.raises(ValueError, match="same number of rows"):
        corvath_dask.find_paths(client, grid, [[0, 0]], [[1, 0], [2, 0]])
    with pytest.raises(TypeError, match="distributed.Client"):
        corvath_dask.Runner(object())


def _tasks_done(dask_scheduler):
    return sum(task.state == "memory" for task in dask_scheduler.tasks.values())


def test_a_worker_killed_mid_run_leaves_the_answers_whole():
    """One of two worker processes killed (SIGKILL) while the batch runs:
    the scheduler runs its tasks again elsewhere, and the answers come back
    whole, exact and in order."""
    walls = seeded_walls(71, 200, 200, 0.3)
    grid = corvath.Grid(walls)
    starts, goals = seeded_queries(71, walls, 4000)
    expected = [as_tuple(p) for p in grid.find_paths(starts, goals, method="jump_point")]
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address=":0", worker_dashboard_address=":0")
    try:
        with distributed.Client(cluster) as client:
            client.wait_for_workers(2)
            pids = client.run(os.getpid)
            victim = sorted(pids)[0]
            runner = corvath_dask.Runner(client)
            runner.prepare(grid, "jump_point")
            outcome = {}

            def run():
                try:
                    outcome["paths"] = runner.find_paths(grid, starts, goals, method="jump_point", chunk_size=20)
                except BaseException as error:  # handed to the test's thread
                    outcome["error"] = error

            batch = threading.Thread(target=run)
            batch.start()
            # Mid-run: some of the 200 tasks done, and one running on the victim.
            deadline = time.monotonic() + 60
            while batch.is_alive() and time.monotonic() < deadline:
                if client.processing().get(victim) and client.run_on_scheduler(_tasks_done) >= 20:
                    break
                time.sleep(0.005)
            killed_mid_run = batch.is_alive()
            os.kill(pids[victim], signal.SIGKILL)
            batch.join(timeout=120)
            assert not batch.is_alive(), "the batch did not end after the kill"
            assert "error" not in outcome, outcome.get("error")
            assert killed_mid_run, "the batch ended before the worker could be killed"
            paths = outcome["paths"]
            assert len(paths) == len(expected)
            assert [as_tuple(p) for p in paths] == expected
    finally:
        cluster.close()


def _write_map(folder, name, walls):
    rows = ["".join("@" if w else "." for w in row) for row in walls]
    (folder / name).write_text(f"type octile\nheight {walls.shape[0]}\nwidth {walls.shape[1]}\nmap\n" +
                               "\n".join(rows) + "\n")


def test_every_scen_line_of_a_folder(client, tmp_path):
    expected = {}
    for seed, (width, height) in enumerate([(50, 40), (31, 64)]):
        walls = seeded_walls(80 + seed, width, height, 0.25)
        name = f"m{seed}.map"
        _write_map(tmp_path, name, walls)
        free = np.argwhere(~walls)[:, ::-1]  # (x, y) of free cells
        rng = np.random.default_rng(seed)
        pairs = free[rng.integers(0, len(free), size=(150, 2))]
        with open(tmp_path / (name + ".scen"), "w") as scen:
            scen.write("version 1\n")
            for (sx, sy), (gx, gy) in pairs.tolist():
                scen.write(f"0\t{name}\t{width}\t{height}\t{sx}\t{sy}\t{gx}\t{gy}\t0\n")
        grid = corvath.Grid(walls)
        expected[name] = [as_tuple(p) for p in grid.find_paths(pairs[:, 0], pairs[:, 1])]
    _write_map(tmp_path, "no_scen.map", np.zeros((4, 4), bool))
    answers = corvath_dask.Runner(client).run_scenarios(tmp_path, chunk_size=40)
    assert [p.name for p in answers] == ["m0.map", "m1.map"]
    for path, (lines, paths) in answers.items():
        assert len(lines.starts) == 150
        assert [as_tuple(p) for p in paths] == expected[path.name]


def _copies_held(names):
    from corvath import dask as worker_side

    return sorted(name for name in names if name in worker_side._worker_grids)


def test_workers_keep_one_copy_of_each_grid_until_forgotten(client):
    """Each worker keeps the first copy of a shipped grid it meets, with the
    maps it built, whatever copies dask moves around later; an edit's new
    shipment replaces it, and forget/close drop it."""
    runner = corvath_dask.Runner(client)
    grids = [corvath.Grid(seeded_walls(90 + i, 70, 50, 0.3)) for i in range(3)]
    for grid in grids:
        runner.prepare(grid)
    for _ in range(2):
        for grid in grids:
            starts, goals = seeded_queries(90, grid.walls, 120)
            assert [as_tuple(p) for p in runner.find_paths(grid, starts, goals, chunk_size=10)] == \
                [as_tuple(p) for p in grid.find_paths(starts, goals)]
    names = [runner._shipment(grid)[1] for grid in grids]
    assert set(map(tuple, client.run(_copies_held, names).values())) == {tuple(sorted(names))}
    grids[0].set_wall(0, 0, True)
    runner.prepare(grids[0])
    renamed = runner._shipment(grids[0])[1]
    assert renamed != names[0]
    assert all(held == sorted([renamed] + names[1:]) for held in client.run(_copies_held, [renamed] + names).values())
    runner.close()
    assert all(held == [] for held in client.run(_copies_held, [renamed] + names).values())
