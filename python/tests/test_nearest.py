"""Grid.find_nearest and find_path(..., closest=True) against the library's
own single answers: a distance field grown from the goals, single queries,
and a scan of the start's region for the closest cell."""
import math
import pickle

import numpy as np
import pytest

import corvath

RULES = ["pass_corner", "no_corner_cut", "four_way", "free_diagonal"]


def steps_of(path):
    """The path's cells from its waypoints, each step one cell."""
    cells = [tuple(path.points[0])]
    for (ax, ay), (bx, by) in zip(path.points[:-1], path.points[1:]):
        n = max(abs(bx - ax), abs(by - ay))
        sx, sy = np.sign(bx - ax), np.sign(by - ay)
        cells += [(ax + sx * i, ay + sy * i) for i in range(1, n + 1)]
    return cells


@pytest.mark.parametrize("rule", RULES)
def test_nearest_costs_the_least_of_all_pairs(rule):
    rng = np.random.default_rng(31)
    for _ in range(6):
        walls = rng.random((21, 27)) < 0.32
        grid = corvath.Grid(walls)
        starts = np.argwhere(~walls)[rng.choice(np.count_nonzero(~walls), 3)][:, ::-1]
        goals = rng.integers(0, [27, 21], size=(8, 2))  # walls and other regions among them
        for k in (1, 3):
            field = grid.distance_field(goals, rule=rule)
            best = min(field[y, x] for x, y in starts[:k])
            found = grid.find_nearest(starts[:k], goals, rule=rule, cells=True)
            if not math.isfinite(best):
                assert found is None
                continue
            path, goal, start = found
            assert tuple(path.points[0]) == tuple(starts[start]) and start < k
            assert tuple(path.points[-1]) == tuple(goals[goal])
            assert path.length == pytest.approx(best, rel=1e-6)
            assert [tuple(c) for c in path.cells] == steps_of(path)
            # The goal listed first among those of the least cost.
            from_start = grid.distance_field(starts[start:start + 1], rule=rule)
            cheapest = [i for i, (x, y) in enumerate(goals) if from_start[y, x] <= best * (1 + 1e-6)]
            if k == 1:
                assert goal == cheapest[0]


def test_nearest_matches_single_queries_and_rejects_bad_input():
    walls = np.zeros((12, 16), dtype=bool)
    walls[:, 8] = True  # two halves
    grid = corvath.Grid(walls)
    goals = [[8, 3], [14, 2], [2, 10], [5, 5]]  # a wall, the other half, two on this side
    path, goal, start = grid.find_nearest([[1, 1]], goals, rule="no_corner_cut")
    singles = [grid.find_path((1, 1), tuple(g), rule="no_corner_cut") for g in goals]
    assert goal == 3 and start == 0
    assert path.length == pytest.approx(min(p.length for p in singles if p is not None))
    assert grid.find_nearest([[1, 1]], [[14, 2], [8, 0]]) is None
    with pytest.raises(IndexError):
        grid.find_nearest([[1, 1]], [[16, 0]])
    with pytest.raises(ValueError):
        grid.find_nearest(np.zeros((0, 2), dtype=np.int32), [[2, 2]])
    with pytest.raises(ValueError):
        grid.find_nearest([[1, 1]], [[2, 2]], rule="sideways")


def closest_by_scan(grid, start, goal, rule):
    """The free cell of the start's region nearest to the goal; ties by path
    cost, then row, then column."""
    region = grid.region_fill(start)
    best = None
    for y, x in zip(*np.nonzero(region)):
        d2 = (x - goal[0]) ** 2 + (y - goal[1]) ** 2
        key = (d2, grid.find_path(start, (x, y), rule=rule).length, y, x)
        if best is None or key[0] < best[0] or (key[0] == best[0] and key[1:] < best[1:]):
            best = key
    return best[3], best[2], best[1]


@pytest.mark.parametrize("rule", ["pass_corner", "no_corner_cut"])
def test_closest_goes_to_the_nearest_reachable_cell(rule):
    walls = np.zeros((14, 14), dtype=bool)
    walls[3:10, 3] = walls[3:10, 9] = walls[3, 3:10] = walls[9, 3:10] = True  # a walled pocket
    walls[6, 6] = True
    grid = corvath.Grid(walls)
    start = (0, 13)
    for goal in [(6, 6), (5, 5), (7, 6), (9, 9)]:
        assert grid.find_path(start, goal, rule=rule) is None
        path = grid.find_path(start, goal, rule=rule, closest=True, cells=True)
        x, y, cost = closest_by_scan(grid, start, goal, rule)
        assert path.partial
        assert tuple(path.points[-1]) == (x, y)
        assert path.length == pytest.approx(cost)
        again = pickle.loads(pickle.dumps(path))
        assert again.partial and np.array_equal(again.points, path.points)
    reached = grid.find_path(start, (12, 1), rule=rule, closest=True)
    plain = grid.find_path(start, (12, 1), rule=rule)
    assert not reached.partial and not plain.partial
    assert np.array_equal(reached.points, plain.points)
