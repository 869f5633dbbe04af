"""Walls in and out as numpy arrays: layouts, dtypes, refusals, indexing."""

import numpy as np
import pytest

import corvath
from reference import seeded_walls

BASE = seeded_walls(5, 37, 23, 0.4)
BIG = seeded_walls(6, 80, 60, 0.4)

LAYOUTS = {
    "C bool": lambda: BASE.copy(),
    "C uint8": lambda: BASE.astype(np.uint8),
    "uint8 with other nonzero values": lambda: BASE.astype(np.uint8) * 200,
    "Fortran bool": lambda: np.asfortranarray(BASE),
    "Fortran uint8": lambda: np.asfortranarray(BASE.astype(np.uint8)),
    "strided view": lambda: BIG[::2, ::3],
    "column range view": lambda: BIG[5:40, 10:50],
    "row step view": lambda: BIG[::3, :],
    "transposed": lambda: BIG.T,
    "reversed rows": lambda: BIG[::-1, :],
    "reversed columns": lambda: BIG[:, ::-1],
    "one row": lambda: BIG[7:8, :],
    "one column": lambda: BIG[:, 7:8],
    "read-only": lambda: np.frombuffer(BASE.tobytes(), dtype=bool).reshape(BASE.shape),
}


@pytest.mark.parametrize("name", LAYOUTS)
def test_every_layout_gives_the_same_walls(name):
    array = LAYOUTS[name]()
    expected = np.asarray(array) != 0
    grid = corvath.Grid(array)
    assert grid.shape == expected.shape == (grid.height, grid.width)
    assert grid.walls.dtype == np.bool_
    np.testing.assert_array_equal(grid.walls, expected)
    other = corvath.Grid(grid.width, grid.height)
    other.load_walls(array)
    np.testing.assert_array_equal(other.walls, expected)
    ys, xs = np.nonzero(expected)
    if len(xs):
        assert grid.is_wall(int(xs[0]), int(ys[0])) and grid[int(ys[0]), int(xs[0])]


REFUSED = [
    (np.zeros(5, dtype=bool), "must be a 2-D array"),
    (np.zeros((2, 2, 2), dtype=bool), "must be a 2-D array"),
    (np.zeros((4, 4), dtype=np.int64), "dtype bool or uint8, got int64"),
    (np.zeros((4, 4), dtype=np.float32), "dtype bool or uint8, got float32"),
    (np.zeros((4, 4), dtype=np.int8), "dtype bool or uint8, got int8"),
    (np.zeros((0, 4), dtype=bool), "empty"),
    (np.zeros((4, 0), dtype=np.uint8), "empty"),
    ([[True, False]], "must be a numpy array of bool or uint8, got list"),
    (np.zeros((1, corvath.MAX_SIDE + 1), dtype=bool), "at most 16384"),
]


@pytest.mark.parametrize("array,message", REFUSED)
def test_refused_arrays(array, message):
    with pytest.raises(ValueError, match=message) as raised:
        corvath.Grid(array)
    assert isinstance(raised.value, corvath.Error)
    if np.ndim(array) == 2 and np.size(array) and np.shape(array) == (4, 4):
        with pytest.raises(ValueError, match=message):
            corvath.Grid(4, 4).load_walls(array)


def test_load_walls_must_fit():
    with pytest.raises(ValueError, match=r"walls of shape \(3, 4\) do not fit a grid of shape \(4, 3\)"):
        corvath.Grid(3, 4).load_walls(np.zeros((3, 4), dtype=bool))


def test_walls_are_a_copy_and_the_grid_keeps_no_reference():
    array = BASE.copy()
    grid = corvath.Grid(array)
    array[:] = True
    del array
    np.testing.assert_array_equal(grid.walls, BASE)
    walls = grid.walls
    walls[:] = False
    np.testing.assert_array_equal(grid.walls, BASE)


def test_indexing_is_rows_first_like_numpy():
    grid = corvath.Grid(6, 4)  # 6 wide, 4 high
    grid[1, 4] = True  # row 1, column 4
    assert grid.is_wall(4, 1) and not grid.is_wall(1, 4 % 4)
    assert grid[1, 4] is True and grid[-3, -2] is True
    grid.set_wall(0, 3)
    assert grid[3, 0] and grid.walls[3, 0]
    grid[0:2, 1:3] = True
    expected = np.zeros((4, 6), dtype=bool)
    expected[1, 4] = expected[3, 0] = True
    expected[0:2, 1:3] = True
    np.testing.assert_array_equal(grid.walls, expected)
    np.testing.assert_array_equal(grid[0:3, 2:], expected[0:3, 2:])
    np.testing.assert_array_equal(grid[2, :], expected[2, :])
    grid[:, :] = False
    assert not grid.walls.any()


def test_rectangles_from_arrays():
    grid = corvath.Grid(8, 6)
    block = np.array([[1, 0, 1], [0, 1, 0]], dtype=np.uint8)
    grid[2:4, 3:6] = block
    grid[5, :] = np.ones(8, dtype=bool)
    grid[0:2, 0:2] = np.array([True, False])  # broadcast along the rows
    expected = np.zeros((6, 8), dtype=bool)
    expected[2:4, 3:6] = block
    expected[5, :] = True
    expected[0:2, 0] = True
    np.testing.assert_array_equal(grid.walls, expected)


@pytest.mark.parametrize("key,value,error,message", [
    ((0,), True, ValueError, r"grid\[y, x\]"),
    ((0, 0, 0), True, ValueError, r"grid\[y, x\]"),
    ((4, 0), True, IndexError, "row index 4 is outside the grid's 4 rows"),
    ((0, -7), True, IndexError, "column index -7"),
    ((slice(0, 4, 2), 0), True, ValueError, "step 1"),
    ((0, "a"), True, ValueError, "integer or a slice"),
    ((slice(0, 2), slice(0, 2)), np.zeros((3, 3), dtype=bool), ValueError, "do not fit the rectangle"),
    ((slice(0, 2), slice(0, 2)), np.zeros((2, 2)), ValueError, "dtype bool or uint8, got float64"),
    ((0, 0), 0.5, ValueError, "a wall value must be a bool"),
])
def test_index_refusals(key, value, error, message):
    grid = corvath.Grid(6, 4)
    edits = grid.edit_count
    with pytest.raises(error, match=message):
        grid[key] = value
    if not isinstance(value, np.ndarray) and error is not ValueError or "outside" in message:
        with pytest.raises(error, match=message):
            grid[key]
    assert grid.edit_count == edits


def test_edit_count_grows_with_each_change_only():
    grid = corvath.Grid(10, 10)
    counts = [grid.edit_count]
    for edit in (lambda: grid.set_wall(1, 1), lambda: grid.fill_rect(0, 0, 3, 3, True),
                 lambda: grid.__setitem__((slice(5, 7), slice(5, 7)), True),
                 lambda: grid.load_walls(np.zeros((10, 10), dtype=bool))):
        edit()
        counts.append(grid.edit_count)
    assert counts == sorted(set(counts))
    grid.set_wall(3, 3, False)  # already free
    grid.load_walls(np.zeros((10, 10), dtype=bool))
    assert grid.edit_count == counts[-1]


@pytest.mark.parametrize("layout,copies", [
    (lambda a: a, False),
    (lambda a: a[:, 100:3000], False),
    (lambda a: a[::2, :], False),
    (lambda a: np.asfortranarray(a), True),
    (lambda a: a[:, ::2], True),
])
def test_arrays_are_read_in_place_where_rows_are_contiguous(layout, copies):
    import tracemalloc
    walls = layout(np.zeros((3000, 3200), dtype=bool))
    tracemalloc.start()
    corvath.Grid(walls)
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    assert (peak >= walls.size) == copies, peak
