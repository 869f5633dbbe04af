"""Terrain costs: the layer read and written in every way the package
offers, refusals that change nothing, and least-cost answers equal to the
library's own (through ctypes), one by one and in batches."""

import math
import pickle

import numpy as np
import pytest

import corvath
from reference import ReferenceGrid, as_real_tuple, seeded_costs, seeded_queries, seeded_walls


def test_costs_read_back_from_every_layout_and_dtype():
    grid = corvath.Grid(13, 7)
    assert not grid.has_costs and grid.costs.dtype == np.float32 and grid.costs.shape == (7, 13)
    assert (grid.costs == 1).all()
    base = seeded_costs(1, 26, 14)
    for given in [base[:7, :13], np.asfortranarray(base[:7, :13]), base[::2, ::2],
                  base[:7, :13].astype(np.float64), np.ascontiguousarray(base[:7, :13])[::-1]]:
        before = grid.edit_count
        same = np.array_equal(grid.costs, given)
        grid.costs = given
        assert np.array_equal(grid.costs, given.astype(np.float32))
        assert grid.has_costs and (grid.edit_count == before if same else grid.edit_count > before)
    bytes_ = np.arange(1, 92, dtype=np.uint8).reshape(7, 13)
    grid.load_costs(bytes_[:, ::-1])
    assert np.array_equal(grid.costs, bytes_[:, ::-1].astype(np.float32))
    grid.costs = np.full((7, 13), 3, dtype=np.int64)
    assert (grid.costs == 3).all()
    assert not grid.costs.flags.writeable  # grid.costs[...] = c would edit nothing
    grid.clear_costs()
    assert not grid.has_costs and (grid.costs == 1).all()
    grid.costs = np.ones((7, 13), np.float32)  # a layer of all 1 searches as none
    assert not grid.has_costs


def test_cell_and_rectangle_edits():
    grid = corvath.Grid(10, 6)
    expected = np.ones((6, 10), np.float32)
    grid.set_cost(3, 2, 2.5)
    expected[2, 3] = 2.5
    grid.cost_at[4, 9] = 7
    expected[4, 9] = 7
    grid.cost_at[1:3, 5:8] = 4.0
    expected[1:3, 5:8] = 4
    grid.cost_at[-2:, :2] = np.array([[2, 3], [4, 5]], dtype=np.uint8)
    expected[-2:, :2] = [[2, 3], [4, 5]]
    grid.cost_at[0, 0:4] = [1.5, 2.5, 3.5, 4.5]  # a row of a rectangle from a list
    expected[0, 0:4] = [1.5, 2.5, 3.5, 4.5]
    grid.fill_costs(6, 4, 2, 2, np.float32(9))
    expected[4:6, 6:8] = 9
    assert np.array_equal(grid.costs, expected)
    assert grid.get_cost(3, 2) == 2.5 and grid.cost_at[2, 3] == 2.5 and isinstance(grid.cost_at[2, 3], float)
    assert np.array_equal(grid.cost_at[1:3, 5:8], expected[1:3, 5:8])
    grid.set_wall(3, 2)  # a wall keeps its cost for when it is freed
    assert grid.get_cost(3, 2) == 2.5
    copied = grid.copy()
    again = pickle.loads(pickle.dumps(grid))
    assert np.array_equal(copied.costs, expected) and np.array_equal(again.costs, expected)
    assert np.array_equal(again.walls, grid.walls)


@pytest.mark.parametrize("edit,error,message", [
    (lambda g: g.set_cost(1, 1, math.nan), ValueError, "cost nan is not a number"),
    (lambda g: g.set_cost(1, 1, math.inf), ValueError, "cost inf is infinite"),
    (lambda g: g.set_cost(1, 1, 0.5), ValueError, "cost 0.5 is below 1"),
    (lambda g: g.set_cost(1, 1, 1e39), ValueError, "is infinite"),  # beyond float32
    (lambda g: g.set_cost(1, 1, True), ValueError, "a cost must be a number"),
    (lambda g: g.set_cost(1, 1, "2"), ValueError, "a cost must be a number"),
    (lambda g: g.set_cost(8, 1, 2.0), IndexError, r"cell \(8, 1\) is outside the 8 x 5 grid"),
    (lambda g: g.get_cost(0, 5), IndexError, r"cell \(0, 5\) is outside"),
    (lambda g: g.fill_costs(6, 0, 3, 1, 2.0), IndexError, "not inside the 8 x 5 grid"),
    (lambda g: g.fill_costs(0, 0, 2, 2, -1.0), ValueError, "cost -1.0 is below 1"),
    (lambda g: g.cost_at.__setitem__((slice(0, 2), slice(0, 2)), 0), ValueError, "cost 0.0 is below 1"),
    (lambda g: g.cost_at.__setitem__((0, slice(0, 2)), [2.0, math.nan]), ValueError,
     r"cost nan at \(1, 0\) is not a number"),
    (lambda g: g.cost_at.__setitem__((slice(0, 2), slice(0, 2)), np.ones((3, 3))), ValueError, "do not fit"),
    (lambda g: g.cost_at.__setitem__((0, 9), 2.0), IndexError, "column index 9"),
    (lambda g: g.load_costs(np.ones((5, 9))), ValueError, r"costs of shape \(5, 9\) do not fit a grid of shape \(5, 8\)"),
    (lambda g: g.load_costs(np.ones(40)), ValueError, r"costs of shape \(40\) do not fit"),
    (lambda g: g.load_costs(np.ones((5, 8), bool)), ValueError, "float or integer dtype"),
    (lambda g: g.load_costs([[1.0] * 8] * 5), ValueError, "must be a numpy array"),
    (lambda g: g.load_costs(np.zeros((5, 8), np.uint8)), ValueError, r"cost 0 at \(0, 0\).*1 to 255 as uint8"),
    (lambda g: g.load_costs(np.where(np.eye(5, 8) > 0, np.inf, 2.0)), ValueError, r"cost inf at \(0, 0\)"),
    (lambda g: g.load_costs(np.pad(np.full((5, 7), 2.0), ((0, 0), (0, 1)), constant_values=0.99)), ValueError,
     r"cost 0.99.* at \(7, 0\) is below 1"),
])
def test_refusals_name_the_fault_and_change_nothing(edit, error, message):
    grid = corvath.Grid(8, 5)
    grid.cost_at[1:3, 1:3] = 3.0
    before, count = grid.costs, grid.edit_count
    with pytest.raises(error, match=message) as raised:
        edit(grid)
    assert isinstance(raised.value, corvath.Error)
    assert np.array_equal(grid.costs, before) and grid.edit_count == count


SHORTEST_RULES = ["pass_corner", "no_corner_cut", "four_way", "free_diagonal"]
GRIDS = [(1, 48, 40, 0.25), (2, 90, 17, 0.3), (3, 1, 40, 0.05)]


@pytest.mark.parametrize("seed,width,height,density", GRIDS)
@pytest.mark.parametrize("cost_rule", ["mean", "enter"])
def test_least_cost_paths_equal_the_library(seed, width, height, density, cost_rule):
    walls = seeded_walls(seed, width, height, density)
    costs = seeded_costs(seed, width, height)
    grid = corvath.Grid(walls)
    grid.costs = costs
    reference = ReferenceGrid(walls)
    reference.set_costs(costs)
    try:
        assert np.array_equal(reference.get_costs(), grid.costs)
        starts, goals = seeded_queries(seed, walls, 40)
        choices = [("shortest", rule) for rule in SHORTEST_RULES] + [("jump_point", "pass_corner"),
                                                                     ("astar", "pass_corner")]
        priced = 0
        for method, rule in choices:
            for start, goal in zip(starts.tolist(), goals.tolist()):
                got = grid.find_path(start, goal, method=method, rule=rule, cost_rule=cost_rule)
                assert as_real_tuple(got) == reference.find_real_path(start, goal, method, rule, cost_rule)
                if got is not None and len(got) > 1:
                    priced += got.cost > got.length * 1.5
        assert priced > 0  # the costs were searched with, not only carried
    finally:
        reference.close()


def test_costs_follow_edits_and_clearing():
    walls = seeded_walls(5, 40, 30, 0.2)
    grid = corvath.Grid(walls)
    starts, goals = seeded_queries(5, walls, 30)
    plain = [as_real_tuple(p) for p in grid.find_paths(starts, goals)]
    grid.costs = seeded_costs(5, 40, 30)
    reference = ReferenceGrid(walls)
    try:
        for round_ in range(3):
            grid.cost_at[round_ * 8:round_ * 8 + 6, 5:30] = 12.0 + round_
            reference.set_costs(grid.costs)
            for start, goal in zip(starts.tolist(), goals.tolist()):
                assert as_real_tuple(grid.find_path(start, goal, cost_rule="enter")) == \
                    reference.find_real_path(start, goal, "shortest", "no_corner_cut", "enter")
    finally:
        reference.close()
    grid.clear_costs()
    assert [as_real_tuple(p) for p in grid.find_paths(starts, goals)] == plain


@pytest.mark.parametrize("method,rule,cost_rule", [("shortest", "free_diagonal", "mean"),
                                                   ("shortest", "four_way", "enter"),
                                                   ("shortest", None, "enter"),
                                                   ("jump_point", None, "enter")])
def test_batches_equal_single_queries_with_costs(method, rule, cost_rule):
    walls = seeded_walls(6, 70, 50, 0.3)
    grid = corvath.Grid(walls)
    grid.costs = seeded_costs(6, 70, 50)
    grid.prepare(method, rule)
    starts, goals = seeded_queries(6, walls, 200)
    singles = [as_real_tuple(grid.find_path(s, g, method, rule, cost_rule=cost_rule))
               for s, g in zip(starts.tolist(), goals.tolist())]
    assert any(p is None for p in singles) and any(p is not None for p in singles)
    for threads in (1, 3):
        batch = grid.find_paths(starts, goals, method=method, rule=rule, threads=threads, cost_rule=cost_rule)
        assert [as_real_tuple(p) for p in batch] == singles
    shipped = pickle.loads(pickle.dumps(grid))  # as a dask worker gets it
    assert [as_real_tuple(p) for p in shipped.find_paths(starts, goals, method=method, rule=rule,
                                                          cost_rule=cost_rule)] == singles


def test_cost_options_are_checked():
    grid = corvath.Grid(6, 6)
    with pytest.raises(ValueError, match="unknown cost rule 'max': expected one of 'mean', 'enter'"):
        grid.find_path((0, 0), (5, 5), cost_rule="max")
    with pytest.raises(ValueError, match="unknown cost rule"):
        grid.find_paths([[0, 0]], [[5, 5]], cost_rule="sum")
    with pytest.raises(ValueError, match="method 'jump_point' does not take rule 'four_way'"):
        grid.find_path((0, 0), (5, 5), method="jump_point", rule="four_way")
    with pytest.raises(ValueError, match="method 'astar' does not take rule 'free_diagonal'"):
        grid.find_paths([[0, 0]], [[5, 5]], method="astar", rule="free_diagonal")
    assert corvath.COST_RULES == ("mean", "enter")
    assert set(corvath.RULES) == {"pass_corner", "no_corner_cut", "four_way", "free_diagonal"}


def test_fields_and_nearest_take_the_cost_rule():
    grid = corvath.Grid(12, 9)
    grid.costs = seeded_costs(7, 12, 9)
    for cost_rule in ("mean", "enter"):
        field = grid.distance_field([[0, 0]], rule="four_way", cost_rule=cost_rule)
        path = grid.find_path((11, 8), (0, 0), rule="four_way", cost_rule=cost_rule)
        assert path.cost == pytest.approx(field[8, 11], rel=1e-6)
        nearest, _, _ = grid.find_nearest([[11, 8]], [[0, 0]], rule="four_way", cost_rule=cost_rule)
        assert nearest.cost == pytest.approx(path.cost, rel=1e-9)


@pytest.mark.parametrize("rule,fully_connected", [("free_diagonal", True), ("four_way", False)])
def test_mean_rule_costs_equal_scikit_image(rule, fully_connected):
    """scikit-image's MCP_Geometric prices a step as the package's mean rule
    does (walls as infinite cost); its least costs from the start are the
    package's path costs."""
    graph = pytest.importorskip("skimage.graph", reason="scikit-image (python3-skimage) is not installed")
    walls = seeded_walls(13, 60, 45, 0.25)
    costs = seeded_costs(13, 60, 45)
    grid = corvath.Grid(walls)
    grid.costs = costs
    starts, goals = seeded_queries(13, walls, 40)
    compared = 0
    for start in starts.tolist()[:8]:
        if walls[start[1], start[0]]:
            continue
        mcp = graph.MCP_Geometric(np.where(walls, np.inf, costs.astype(np.float64)), fully_connected=fully_connected)
        least, _ = mcp.find_costs([(start[1], start[0])])
        for goal in goals.tolist()[:20]:
            path = grid.find_path(start, goal, rule=rule, cost_rule="mean")
            if path is None:
                assert walls[goal[1], goal[0]] or not np.isfinite(least[goal[1], goal[0]])
                continue
            assert path.cost == pytest.approx(least[goal[1], goal[0]], rel=1e-6), (start, goal)
            compared += 1
    assert compared > 50
