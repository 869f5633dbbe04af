"""find_paths: the same answers as one query at a time, in input order,
for any number of threads."""

import threading

import numpy as np
import pytest

import corvath
from reference import as_tuple, seeded_queries, seeded_walls


@pytest.mark.parametrize("method,rule", [("shortest", "no_corner_cut"), ("shortest", "pass_corner"),
                                         ("jump_point", None), ("astar", None)])
@pytest.mark.parametrize("cells", [False, True])
def test_batch_equals_single_queries_for_any_thread_count(method, rule, cells):
    walls = seeded_walls(7, 160, 120, 0.3)
    starts, goals = seeded_queries(7, walls, 500)
    one_by_one = []  # each on a grid of its own, prepared
    for s, g in zip(starts.tolist()[:50], goals.tolist()[:50]):
        own = corvath.Grid(walls)
        own.prepare(method, rule)
        one_by_one.append(as_tuple(own.find_path(s, g, method, rule, cells)))
    grid = corvath.Grid(walls)
    grid.prepare(method, rule)  # as a batch does first
    singles = [as_tuple(grid.find_path(s, g, method, rule, cells)) for s, g in zip(starts.tolist(), goals.tolist())]
    assert singles[:50] == one_by_one
    assert any(r is None for r in singles) and any(r is not None for r in singles)
    for threads in (1, 2, 4):
        batch = corvath.Grid(walls).find_paths(starts, goals, method=method, rule=rule, threads=threads, cells=cells)
        assert [as_tuple(r) for r in batch] == singles, threads


@pytest.mark.parametrize("dtype", [np.int32, np.int64, np.uint16, np.int8])
def test_batch_takes_any_integer_array_and_lists(dtype):
    grid = corvath.Grid(20, 20)
    starts = np.array([[0, 0], [3, 4], [19, 19]], dtype=dtype)
    goals = np.array([[5, 5], [3, 4], [0, 0]], dtype=dtype)
    got = [as_tuple(p) for p in grid.find_paths(starts, goals, threads=2)]
    assert got == [as_tuple(grid.find_path(tuple(s), tuple(g))) for s, g in zip(starts.tolist(), goals.tolist())]
    assert [as_tuple(p) for p in grid.find_paths(starts.tolist(), goals.tolist())] == got


def test_empty_batch_and_more_threads_than_queries():
    grid = corvath.Grid(8, 8)
    assert grid.find_paths(np.zeros((0, 2), dtype=np.int32), np.zeros((0, 2), dtype=np.int32)) == []
    assert len(grid.find_paths([[0, 0]], [[7, 7]], threads=64)) == 1


@pytest.mark.parametrize("starts,goals,kwargs,error,message", [
    ([[0, 0]], [[1, 1], [2, 2]], {}, ValueError, "same number of rows"),
    ([0, 0], [1, 1], {}, ValueError, r"starts must have shape \(k, 2\)"),
    ([[0, 0, 0]], [[1, 1, 1]], {}, ValueError, r"shape \(k, 2\)"),
    ([[0.5, 0]], [[1, 1]], {}, ValueError, "must hold integers, got dtype float64"),
    ([[0, 0]], [[1, 1]], {"threads": 0}, ValueError, "threads must be at least 1"),
    ([[0, 0]], [[1, 1]], {"method": "dijkstra"}, ValueError, "unknown method 'dijkstra'"),
    ([[0, 0]], [[1, 1]], {"method": "astar", "rule": "no_corner_cut"}, ValueError, "does not take rule"),
    ([[0, 0], [1, 1]], [[1, 1], [10, 1]], {}, IndexError, r"query 1: goal \(10, 1\) is outside"),
    ([[-1, 0]], [[1, 1]], {}, IndexError, r"query 0: start \(-1, 0\)"),
])
def test_batch_refusals(starts, goals, kwargs, error, message):
    with pytest.raises(error, match=message):
        corvath.Grid(10, 10).find_paths(starts, goals, **kwargs)


def test_edit_from_another_thread_waits_for_the_batch():
    walls = seeded_walls(3, 300, 300, 0.3)
    grid = corvath.Grid(walls)
    starts, goals = seeded_queries(3, walls, 3000)
    expected = [as_tuple(p) for p in corvath.Grid(walls).find_paths(starts, goals, threads=2)]
    results = {}
    batch = threading.Thread(target=lambda: results.setdefault("batch", grid.find_paths(starts, goals, threads=2)))
    batch.start()
    for _ in range(50):  # edits that would change answers, raced against the batch
        grid.fill_rect(0, 0, 300, 300, True)
        grid.load_walls(walls)
    batch.join()
    assert [as_tuple(p) for p in results["batch"]] == expected
