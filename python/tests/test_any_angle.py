"""Any-angle paths: equal to the library's own (through ctypes), real
points whose segments sum to the length, bounded by the straight line and
the octile path, batches equal to single queries, and the refusals."""

import math
import pickle

import numpy as np
import pytest

import corvath
from reference import ReferenceGrid, as_real_tuple, seeded_queries, seeded_walls

GRIDS = [(1, 50, 40, 0.25), (2, 97, 13, 0.35), (3, 1, 30, 0.05), (4, 64, 64, 0.1)]


def segments_length(points):
    return float(np.sum(np.hypot(*np.diff(points, axis=0).T)))


@pytest.mark.parametrize("seed,width,height,density", GRIDS)
@pytest.mark.parametrize("centres", [False, True])
def test_any_angle_paths_equal_the_library(seed, width, height, density, centres):
    walls = seeded_walls(seed, width, height, density)
    grid = corvath.Grid(walls)
    reference = ReferenceGrid(walls)
    try:
        bent = 0
        for start, goal in zip(*(a.tolist() for a in seeded_queries(seed, walls, 60))):
            path = grid.find_path(start, goal, method="any_angle", centres=centres)
            assert as_real_tuple(path) == reference.find_real_path(start, goal, "any_angle", "pass_corner",
                                                                    centres=centres)
            if path is None:
                continue
            real = path.real_points
            assert real.dtype == np.float64 and real.shape == (len(path), 2)
            shift = 0.5 if centres else 0.0
            assert real[0].tolist() == [start[0] + shift, start[1] + shift]
            assert real[-1].tolist() == [goal[0] + shift, goal[1] + shift]
            assert np.array_equal(path.points, np.floor(real).astype(np.int32))
            assert path.length == pytest.approx(segments_length(real), rel=1e-12)
            assert path.cost == path.length  # no costs: its cost is its length
            straight = math.dist(start, goal)
            assert path.length >= straight - 1e-9
            if centres:  # an octile path between centres is a valid any-angle path too
                octile = grid.find_path(start, goal, method="shortest", rule="no_corner_cut")
                assert path.length <= octile.length + 1e-9
            bent += len(path) > 2
        assert bent > 0 or height == 1 or width == 1
    finally:
        reference.close()


def test_any_angle_around_a_wall():
    walls = np.zeros((9, 9), dtype=bool)
    walls[2:7, 4] = True  # a wall between start and goal
    grid = corvath.Grid(walls)
    path = grid.find_path((0, 4), (8, 4), method="any_angle")
    # over the wall's top corners (4, 2) and (5, 2), from corner (0, 4) to (8, 4)
    assert path.real_points.tolist() == [[0, 4], [4, 2], [5, 2], [8, 4]]
    assert path.length == pytest.approx(math.hypot(4, 2) + 1 + math.hypot(3, 2))
    assert grid.find_path((1, 1), (1, 1), method="any_angle").length == 0
    walled = grid.find_path((4, 3), (0, 0), method="any_angle")
    assert walled is None  # a start inside a wall


@pytest.mark.parametrize("centres", [False, True])
def test_any_angle_batches_equal_single_queries(centres):
    walls = seeded_walls(8, 80, 60, 0.3)
    grid = corvath.Grid(walls)
    starts, goals = seeded_queries(8, walls, 300)
    singles = [as_real_tuple(grid.find_path(s, g, method="any_angle", centres=centres))
               for s, g in zip(starts.tolist(), goals.tolist())]
    assert any(p is None for p in singles) and any(p is not None for p in singles)
    for threads in (1, 2, 4):
        batch = grid.find_paths(starts, goals, method="any_angle", threads=threads, centres=centres)
        assert [as_real_tuple(p) for p in batch] == singles, threads
    again = [pickle.loads(pickle.dumps(p)) for p in batch]
    assert [as_real_tuple(p) for p in again] == singles


def test_real_points_of_the_other_methods_are_cell_centres_and_pickles_carry_them():
    grid = corvath.Grid(seeded_walls(9, 30, 30, 0.2))
    grid.costs = np.full((30, 30), 2.0, dtype=np.float32)
    for method in ("shortest", "jump_point", "astar"):
        path = grid.find_path((0, 0), (29, 29), method=method)
        if path is None:
            continue
        assert np.array_equal(path.real_points, path.points + 0.5)
        assert path.cost == pytest.approx(2 * path.length, rel=1e-6) or method != "shortest"
        copy = pickle.loads(pickle.dumps(path))
        assert (copy.cost, copy.length) == (path.cost, path.length)
        assert np.array_equal(copy.real_points, path.real_points)
    # A path pickled before costs and real points: its cost is its length.
    old = corvath.Path.__new__(corvath.Path)
    old.__setstate__((np.array([[0, 0], [3, 3]], np.int32).tobytes(), None, 3 * math.sqrt(2), 0, False))
    assert old.cost == old.length and old.real_points.tolist() == [[0.5, 0.5], [3.5, 3.5]]


@pytest.mark.parametrize("call,message", [
    (lambda g: g.find_path((0, 0), (3, 3), method="any_angle", cells=True), "'any_angle' lists no cells"),
    (lambda g: g.find_paths([[0, 0]], [[3, 3]], method="any_angle", cells=True), "'any_angle' lists no cells"),
    (lambda g: g.find_path((0, 0), (3, 3), method="any_angle", rule="no_corner_cut"),
     "method 'any_angle' does not take rule 'no_corner_cut'"),
    (lambda g: g.find_path((0, 0), (3, 3), centres=True), "centres=True is for method 'any_angle', not 'shortest'"),
    (lambda g: g.find_paths([[0, 0]], [[3, 3]], method="astar", centres=True), "not 'astar'"),
    (lambda g: g.trace((0, 0), (3, 3), method="jump_point", centres=True), "not 'jump_point'"),
])
def test_any_angle_refusals(call, message):
    with pytest.raises(corvath.BadArgumentError, match=message):
        call(corvath.Grid(8, 8))
