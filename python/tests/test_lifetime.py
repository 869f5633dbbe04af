"""What the package hands out stays valid on its own, and a long run of
queries holds its memory steady."""

import copy
import gc
import pickle
import tracemalloc

import numpy as np

import corvath
from reference import as_tuple, seeded_walls


def test_path_outlives_its_grid():
    grid = corvath.Grid(seeded_walls(1, 50, 50, 0.2))
    grid.set_wall(0, 0, False)
    grid.set_wall(49, 49, False)
    paths = grid.find_paths([[0, 0]] * 4, [[49, 49]] * 4, threads=2, cells=True)  # prepares the grid
    single = grid.find_path((0, 0), (49, 49), cells=True)
    expected = as_tuple(single)
    points = single.points
    del grid
    gc.collect()
    corvath.Grid(50, 50).find_path((0, 0), (49, 49))  # reuses whatever was freed
    assert as_tuple(single) == expected and all(as_tuple(p) == expected for p in paths)
    del single
    gc.collect()
    assert [tuple(p) for p in points.tolist()] == expected[0]


def test_grid_outlives_its_array_and_its_copies_are_independent():
    walls = seeded_walls(2, 40, 30, 0.3)
    expected = walls.copy()
    grid = corvath.Grid(walls)
    del walls
    gc.collect()
    twin, shallow, deep = grid.copy(), copy.copy(grid), copy.deepcopy(grid)
    grid.fill_rect(0, 0, 40, 30, True)
    for other in (twin, shallow, deep):
        np.testing.assert_array_equal(other.walls, expected)
    del grid
    gc.collect()
    np.testing.assert_array_equal(twin.walls, expected)


def test_pickles():
    grid = corvath.Grid(seeded_walls(3, 30, 20, 0.3))
    again = pickle.loads(pickle.dumps(grid))
    np.testing.assert_array_equal(again.walls, grid.walls)
    path = corvath.Grid(10, 10).find_path((0, 0), (9, 3), cells=True)
    assert as_tuple(pickle.loads(pickle.dumps(path))) == as_tuple(path)


def rss_bytes():
    with open("/proc/self/statm") as statm:
        import os
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_many_queries_hold_memory_steady():
    walls = seeded_walls(4, 64, 64, 0.25)
    grid = corvath.Grid(walls)
    rng = np.random.default_rng(4)
    cells = rng.integers(0, 64, size=(2000, 4)).tolist()

    def run(count):
        for i in range(count):
            x0, y0, x1, y1 = cells[i % len(cells)]
            grid.find_path((x0, y0), (x1, y1), cells=i % 2 == 0)
        grid.find_paths(np.array(cells)[:, :2], np.array(cells)[:, 2:], threads=2)

    run(5000)  # warm up: search memory, derived maps, allocator pools
    gc.collect()
    rss_before = rss_bytes()
    tracemalloc.start()
    run(100_000)
    gc.collect()
    current, _ = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    grown = rss_bytes() - rss_before
    assert current < 1 << 20, f"Python objects grew by {current} bytes"
    assert grown < 16 << 20, f"the process grew by {grown} bytes"
