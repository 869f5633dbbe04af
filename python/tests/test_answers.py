"""Every answer of the package equals the library's own (through ctypes),
point for point, on seeded grids; and the paths are real paths."""

import math

import numpy as np
import pytest

import corvath
from reference import ReferenceGrid, as_tuple, seeded_queries, seeded_walls

CHOICES = [
    ("shortest", "no_corner_cut"),
    ("shortest", "pass_corner"),
    ("jump_point", "pass_corner"),
    ("astar", "pass_corner"),
]
GRIDS = [  # seed, width, height, wall density
    (1, 64, 64, 0.25),
    (2, 97, 41, 0.35),
    (3, 200, 3, 0.1),
    (4, 1, 50, 0.05),
    (5, 150, 120, 0.4),
]


@pytest.mark.parametrize("seed,width,height,density", GRIDS)
@pytest.mark.parametrize("method,rule", CHOICES)
@pytest.mark.parametrize("cells,prepared", [(False, False), (True, False), (False, True)])
def test_paths_equal_the_library(seed, width, height, density, method, rule, cells, prepared):
    walls = seeded_walls(seed, width, height, density)
    starts, goals = seeded_queries(seed, walls, 120)
    grid = corvath.Grid(walls)
    reference = ReferenceGrid(walls)
    try:
        if prepared:
            grid.prepare(method, rule)
            assert reference.prepare(method, rule) == 0
        found = 0
        for start, goal in zip(starts.tolist(), goals.tolist()):
            expected = reference.find_path(start, goal, method, rule, cells)
            got = as_tuple(grid.find_path(tuple(start), tuple(goal), method=method, rule=rule, cells=cells))
            assert got == expected, (start, goal)
            found += got is not None
        assert found > 0
    finally:
        reference.close()


@pytest.mark.parametrize("method,rule", CHOICES)
def test_paths_equal_the_library_between_edits(method, rule):
    walls = seeded_walls(9, 80, 60, 0.3)
    grid = corvath.Grid(walls)
    rng = np.random.default_rng(9)
    for round_ in range(6):
        x, y = (int(v) for v in rng.integers(0, 50, size=2))
        grid[y:y + 8, x:x + 12] = bool(round_ % 2)
        walls[y:y + 8, x:x + 12] = bool(round_ % 2)
        grid.set_wall(int(x) + 20, int(y), True)
        walls[y, x + 20] = True
        reference = ReferenceGrid(walls)
        try:
            for start, goal in zip(*(a.tolist() for a in seeded_queries(round_, walls, 40))):
                assert as_tuple(grid.find_path(start, goal, method, rule)) == reference.find_path(
                    start, goal, method, rule, False)
        finally:
            reference.close()


def test_same_region_equals_the_library():
    walls = seeded_walls(11, 70, 50, 0.45)
    grid = corvath.Grid(walls)
    reference = ReferenceGrid(walls)
    try:
        starts, goals = seeded_queries(11, walls, 400)
        answers = [grid.same_region(a, b) for a, b in zip(starts.tolist(), goals.tolist())]
        assert answers == [reference.same_region(a, b) for a, b in zip(starts.tolist(), goals.tolist())]
        assert any(answers) and not all(answers)
    finally:
        reference.close()


STEP = {(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)} - {(0, 0)}


@pytest.mark.parametrize("method,rule", CHOICES)
def test_cells_are_a_walk_on_free_cells(method, rule):
    walls = seeded_walls(21, 90, 70, 0.3)
    grid = corvath.Grid(walls)
    starts, goals = seeded_queries(21, walls, 60)
    checked = 0
    for start, goal in zip(starts.tolist(), goals.tolist()):
        path = grid.find_path(start, goal, method=method, rule=rule, cells=True)
        if path is None:
            assert walls[start[1], start[0]] or walls[goal[1], goal[0]] or not grid.same_region(start, goal)
            continue
        checked += 1
        cells = path.cells
        assert cells.dtype == np.int32 and cells.shape[1] == 2 and path.points.dtype == np.int32
        assert cells[0].tolist() == start and cells[-1].tolist() == goal
        assert path.points[0].tolist() == start and path.points[-1].tolist() == goal
        assert not walls[cells[:, 1], cells[:, 0]].any()
        steps = np.diff(cells, axis=0)
        assert {tuple(s) for s in steps.tolist()} <= STEP
        diagonal = np.count_nonzero(np.all(steps != 0, axis=1))
        assert path.length == pytest.approx(len(steps) - diagonal + diagonal * math.sqrt(2))
        if rule == "no_corner_cut":
            for (x, y), (dx, dy) in zip(cells[:-1].tolist(), steps.tolist()):
                if dx and dy:
                    assert not walls[y, x + dx] and not walls[y + dy, x]
        # every waypoint lies on the walk, in order
        listed = [tuple(c) for c in cells.tolist()]
        positions = [listed.index(tuple(p)) for p in path.points.tolist()]
        assert positions == sorted(positions)
    assert checked > 10


def test_shortest_is_never_longer_than_the_others():
    walls = seeded_walls(31, 60, 60, 0.3)
    grid = corvath.Grid(walls)
    for start, goal in zip(*(a.tolist() for a in seeded_queries(31, walls, 50))):
        shortest = grid.find_path(start, goal, "shortest", "pass_corner")
        for method in ("jump_point", "astar"):
            other = grid.find_path(start, goal, method)
            assert (other is None) == (shortest is None)
            if other is not None:
                assert shortest.length <= other.length + 1e-9


def test_prepare_keeps_the_answers():
    walls = seeded_walls(41, 100, 80, 0.3)
    plain, prepared = corvath.Grid(walls), corvath.Grid(walls)
    for method, rule in CHOICES:
        prepared.prepare(method, rule)
    for start, goal in zip(*(a.tolist() for a in seeded_queries(41, walls, 80))):
        for method, rule in CHOICES:
            a = plain.find_path(start, goal, method, rule)
            b = prepared.find_path(start, goal, method, rule)
            assert (a is None) == (b is None)
            if a is not None:
                assert a.length == pytest.approx(b.length)


def test_region_fill_and_size_equal_the_library():
    walls = seeded_walls(51, 73, 45, 0.42)
    grid = corvath.Grid(walls)
    reference = ReferenceGrid(walls)
    try:
        cells, _ = seeded_queries(51, walls, 60)
        sizes = set()
        for cell in cells.tolist() + [[0, 0], [72, 44]]:
            count, mask = reference.region_fill(cell)
            got = grid.region_fill(cell)
            assert got.dtype == np.bool_ and got.shape == walls.shape
            assert np.array_equal(got, mask.astype(bool)), cell
            assert grid.region_size(cell) == count == int(got.sum())
            # the region is what same_region joins to the cell
            if count:
                inside = np.argwhere(got)[::37]
                assert all(grid.same_region(cell, (int(x), int(y))) for y, x in inside)
            else:
                assert walls[cell[1], cell[0]]
            sizes.add(count)
        assert 0 in sizes and len(sizes) > 3
    finally:
        reference.close()


@pytest.mark.parametrize("method,rule", CHOICES)
def test_traces_equal_the_library(method, rule):
    walls = seeded_walls(61, 50, 40, 0.3)
    grid = corvath.Grid(walls)
    reference = ReferenceGrid(walls)
    try:
        kinds = set()
        for start, goal in zip(*(a.tolist() for a in seeded_queries(61, walls, 40))):
            status, events = reference.trace(start, goal, method, rule)
            path, got = grid.trace(start, goal, method=method, rule=rule)
            assert got.dtype == np.int32 and got.shape == (len(events), 5)
            assert [tuple(e) for e in got.tolist()] == events, (start, goal)
            assert (path is None) == (status != 0)
            # a path as long as find_path's (a traced shortest query shows its
            # search where an untraced one may take a straight line unsearched)
            plain = grid.find_path(start, goal, method=method, rule=rule)
            assert (path is None) == (plain is None)
            if path is not None:
                assert path.length == pytest.approx(plain.length)
                assert path.points[0].tolist() == start and path.points[-1].tolist() == goal
            kinds.update(got[:, 0].tolist())
        assert corvath.TRACE_EXPAND in kinds
        if method != "astar":
            assert corvath.TRACE_SCAN in kinds
    finally:
        reference.close()
