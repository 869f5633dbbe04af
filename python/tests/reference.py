"""The grid library called straight through ctypes: the answers the
package's results are held to, point for point."""

import ctypes
from pathlib import Path as FilePath

import numpy as np

import corvath

OK, NO_PATH = 0, 1
METHOD = {"jump_point": 0, "astar": 1, "shortest": 2, "any_angle": 3}
RULE = {"pass_corner": 0, "no_corner_cut": 1, "four_way": 2, "free_diagonal": 3}
COST_RULE = {"mean": 0, "enter": 1}
CELLS_FLAG = 1
CENTRES_FLAG = 8


class Point(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32)]


class Query(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("start_x", ctypes.c_int32),
        ("start_y", ctypes.c_int32),
        ("goal_x", ctypes.c_int32),
        ("goal_y", ctypes.c_int32),
        ("method", ctypes.c_int),
        ("rule", ctypes.c_int),
        ("flags", ctypes.c_uint32),
        ("cost_rule", ctypes.c_int),
    ]


class RealPoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double)]


class TraceEvent(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("a", Point), ("b", Point)]


TRACE_FLAG = 2


def _load():
    lib = ctypes.CDLL(str(FilePath(corvath.__file__).parent / "libcorvath_grid.so.1"))
    handle = ctypes.POINTER(ctypes.c_void_p)
    lib.corvath_grid_create.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(ctypes.c_void_p)]
    lib.corvath_grid_free.argtypes = [ctypes.c_void_p]
    lib.corvath_grid_set_cells.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    lib.corvath_search_create.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    lib.corvath_search_free.argtypes = [ctypes.c_void_p]
    lib.corvath_find_path.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(Query)]
    points_getter = [ctypes.c_void_p, ctypes.POINTER(ctypes.POINTER(Point)), ctypes.POINTER(ctypes.c_size_t)]
    lib.corvath_path_points.argtypes = points_getter
    lib.corvath_path_cells.argtypes = points_getter
    lib.corvath_path_length.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.corvath_path_cost.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.corvath_path_real_points.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.POINTER(RealPoint)),
                                             ctypes.POINTER(ctypes.c_size_t)]
    lib.corvath_grid_set_costs.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    lib.corvath_grid_get_costs.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    lib.corvath_search_expanded.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint64)]
    lib.corvath_grid_prepare.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    lib.corvath_same_region.argtypes = [ctypes.c_void_p] + [ctypes.c_int32] * 4 + [ctypes.POINTER(ctypes.c_int32)]
    lib.corvath_region_fill.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32,
                                         ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_uint64)]
    lib.corvath_trace.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.POINTER(TraceEvent)),
                                  ctypes.POINTER(ctypes.c_size_t)]
    del handle
    return lib


LIB = _load()


def _points(getter, search):
    items = ctypes.POINTER(Point)()
    count = ctypes.c_size_t()
    getter(search, ctypes.byref(items), ctypes.byref(count))
    return [(items[i].x, items[i].y) for i in range(count.value)]


class ReferenceGrid:
    """A grid of the library made from a C-order walls array, with its own
    search memory."""

    def __init__(self, walls):
        walls = np.ascontiguousarray(walls, dtype=np.uint8)
        self.height, self.width = walls.shape
        self.grid = ctypes.c_void_p()
        self.search = ctypes.c_void_p()
        assert LIB.corvath_grid_create(walls.shape[1], walls.shape[0], ctypes.byref(self.grid)) == OK
        assert LIB.corvath_grid_set_cells(self.grid, walls.ctypes.data, walls.shape[1]) == OK
        assert LIB.corvath_search_create(ctypes.byref(self.search)) == OK

    def close(self):
        LIB.corvath_search_free(self.search)
        LIB.corvath_grid_free(self.grid)

    def prepare(self, method, rule):
        return LIB.corvath_grid_prepare(self.grid, METHOD[method], RULE[rule])

    def same_region(self, a, b):
        same = ctypes.c_int32()
        assert LIB.corvath_same_region(self.grid, a[0], a[1], b[0], b[1], ctypes.byref(same)) == OK
        return bool(same.value)

    def region_fill(self, cell):
        """(number of cells, (height, width) uint8 mask) of the fill around `cell`."""
        mask = np.zeros((self.height, self.width), dtype=np.uint8)
        count = ctypes.c_uint64()
        assert LIB.corvath_region_fill(self.search, self.grid, cell[0], cell[1], mask.ctypes.data, self.width,
                                       ctypes.byref(count)) == OK
        return count.value, mask

    def trace(self, start, goal, method, rule):
        """(status, [(kind, ax, ay, bx, by), ...]) of a traced query."""
        query = Query(ctypes.sizeof(Query), start[0], start[1], goal[0], goal[1], METHOD[method], RULE[rule],
                      TRACE_FLAG)
        status = LIB.corvath_find_path(self.search, self.grid, ctypes.byref(query))
        items = ctypes.POINTER(TraceEvent)()
        count = ctypes.c_size_t()
        LIB.corvath_trace(self.search, ctypes.byref(items), ctypes.byref(count))
        return status, [(e.kind, e.a.x, e.a.y, e.b.x, e.b.y) for e in items[:count.value]]

    def set_costs(self, costs):
        costs = np.ascontiguousarray(costs, dtype=np.float32)
        assert LIB.corvath_grid_set_costs(self.grid, costs.ctypes.data, self.width) == OK

    def get_costs(self):
        costs = np.empty((self.height, self.width), dtype=np.float32)
        assert LIB.corvath_grid_get_costs(self.grid, costs.ctypes.data, self.width) == OK
        return costs

    def find_real_path(self, start, goal, method, rule, cost_rule="mean", centres=False):
        """(points, real points, length, cost, expanded), or None for no path."""
        query = Query(ctypes.sizeof(Query), start[0], start[1], goal[0], goal[1], METHOD[method], RULE[rule],
                      CENTRES_FLAG if centres else 0, COST_RULE[cost_rule])
        status = LIB.corvath_find_path(self.search, self.grid, ctypes.byref(query))
        if status == NO_PATH:
            return None
        assert status == OK, status
        length, cost = ctypes.c_double(), ctypes.c_double()
        expanded = ctypes.c_uint64()
        LIB.corvath_path_length(self.search, ctypes.byref(length))
        LIB.corvath_path_cost(self.search, ctypes.byref(cost))
        LIB.corvath_search_expanded(self.search, ctypes.byref(expanded))
        items = ctypes.POINTER(RealPoint)()
        count = ctypes.c_size_t()
        assert LIB.corvath_path_real_points(self.search, ctypes.byref(items), ctypes.byref(count)) == OK
        return (_points(LIB.corvath_path_points, self.search), [(p.x, p.y) for p in items[:count.value]],
                length.value, cost.value, expanded.value)

    def find_path(self, start, goal, method, rule, cells):
        """(points, cells or None, length, expanded), or None for no path."""
        query = Query(ctypes.sizeof(Query), start[0], start[1], goal[0], goal[1], METHOD[method], RULE[rule],
                      CELLS_FLAG if cells else 0)
        status = LIB.corvath_find_path(self.search, self.grid, ctypes.byref(query))
        if status == NO_PATH:
            return None
        assert status == OK, status
        length = ctypes.c_double()
        expanded = ctypes.c_uint64()
        LIB.corvath_path_length(self.search, ctypes.byref(length))
        LIB.corvath_search_expanded(self.search, ctypes.byref(expanded))
        return (_points(LIB.corvath_path_points, self.search),
                _points(LIB.corvath_path_cells, self.search) if cells else None, length.value, expanded.value)


def as_real_tuple(path):
    """A Path in the form of ReferenceGrid.find_real_path."""
    if path is None:
        return None
    return ([tuple(p) for p in path.points.tolist()], [tuple(p) for p in path.real_points.tolist()], path.length,
            path.cost, path.expanded)


def seeded_costs(seed, width, height):
    """A smooth field of 1 to 8 with a few cells of 20, as float32."""
    rng = np.random.default_rng(seed + 2000)
    ys, xs = np.mgrid[0:height, 0:width]
    field = 1 + 3.5 * (1 + np.sin(xs / 5.0 + rng.random() * 6) * np.cos(ys / 7.0))
    field[rng.random((height, width)) < 0.1] = 20
    return field.astype(np.float32)


def as_tuple(path):
    """A Path in the reference's form."""
    if path is None:
        return None
    return ([tuple(p) for p in path.points.tolist()],
            None if path.cells is None else [tuple(c) for c in path.cells.tolist()], path.length, path.expanded)


def seeded_walls(seed, width, height, density):
    rng = np.random.default_rng(seed)
    return rng.random((height, width)) < density


def seeded_queries(seed, walls, count):
    """`count` (start, goal) pairs of random cells, free or not."""
    rng = np.random.default_rng(seed + 1000)
    height, width = walls.shape
    xs = rng.integers(0, width, size=(count, 2))
    ys = rng.integers(0, height, size=(count, 2))
    starts = np.stack([xs[:, 0], ys[:, 0]], axis=1)
    goals = np.stack([xs[:, 1], ys[:, 1]], axis=1)
    return starts, goals
