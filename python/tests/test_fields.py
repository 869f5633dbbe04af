"""Distance fields through Grid.distance_field against a plain Dijkstra in
numpy and heapq, under every move rule, with a budget and the flow."""
import heapq
import math

import numpy as np
import pytest

import corvath

RULES = ["pass_corner", "no_corner_cut", "four_way", "free_diagonal"]
STEPS = {0: (1, 0), 1: (1, 1), 2: (0, 1), 3: (-1, 1), 4: (-1, 0), 5: (-1, -1), 6: (0, -1), 7: (1, -1)}


def legal(walls, rule, x, y, dx, dy):
    h, w = walls.shape
    wall = lambda a, b: not (0 <= a < w and 0 <= b < h) or walls[b, a]
    if wall(x + dx, y + dy):
        return False
    if dx == 0 or dy == 0:
        return True
    sides = (wall(x + dx, y), wall(x, y + dy))
    return {"pass_corner": not all(sides), "no_corner_cut": not any(sides), "four_way": False,
            "free_diagonal": True}[rule]


def dijkstra(walls, rule, sources):
    h, w = walls.shape
    cost = np.full((h, w), np.inf)
    heap = []
    for x, y in sources:
        if not walls[y, x]:
            cost[y, x] = 0
            heap.append((0.0, x, y))
    heapq.heapify(heap)
    while heap:
        d, x, y = heapq.heappop(heap)
        if d > cost[y, x]:
            continue
        for dx, dy in STEPS.values():
            if legal(walls, rule, x, y, dx, dy):
                n = d + (math.sqrt(2) if dx and dy else 1.0)
                if n < cost[y + dy, x + dx]:
                    cost[y + dy, x + dx] = n
                    heapq.heappush(heap, (n, x + dx, y + dy))
    return cost


@pytest.mark.parametrize("rule", RULES)
def test_field_equals_dijkstra_and_the_flow_walks_it(rule):
    rng = np.random.default_rng(29)
    walls = rng.random((23, 31)) < 0.3
    grid = corvath.Grid(walls)
    sources = np.array([[2, 3], [25, 17], [9, 20]])
    want = dijkstra(walls, rule, sources)
    costs, flow = grid.distance_field(sources, rule=rule, flow=True)
    assert costs.dtype == np.float32 and costs.shape == walls.shape
    assert np.array_equal(np.isinf(costs), np.isinf(want))
    finite = np.isfinite(want)
    assert np.allclose(costs[finite], want[finite], rtol=1e-6)
    for y, x in zip(*np.nonzero(finite)):
        walked, at = 0.0, (x, y)
        while flow[at[1], at[0]] != 8:
            dx, dy = STEPS[int(flow[at[1], at[0]])]
            assert legal(walls, rule, at[0], at[1], dx, dy)
            walked += math.sqrt(2) if dx and dy else 1.0
            at = (at[0] + dx, at[1] + dy)
        assert want[at[1], at[0]] == 0
        assert walked == pytest.approx(want[y, x], rel=1e-9)


def test_budget_and_bad_input():
    grid = corvath.Grid(np.zeros((10, 12), dtype=bool))
    costs = grid.distance_field([[0, 0]], budget=3)
    assert np.isfinite(costs).sum() == np.count_nonzero(dijkstra(np.zeros((10, 12), bool), "pass_corner",
                                                                 [[0, 0]]) <= 3)
    with pytest.raises(IndexError):
        grid.distance_field([[12, 0]])
    with pytest.raises(ValueError):
        grid.distance_field([[0, 0]], rule="sideways")
    with pytest.raises(ValueError):
        grid.distance_field(np.zeros((0, 2), dtype=np.int32))
    with pytest.raises(ValueError):
        grid.distance_field([[0, 0]], budget=-1)
