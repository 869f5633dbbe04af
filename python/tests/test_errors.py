"""Refusals: each a Python exception of its kind, carrying the library's
status name, with a message that says what was wrong."""

import numpy as np
import pytest

import corvath

MAP = "type octile\nheight 3\nwidth 4\nmap\n....\n.@@.\n..T.\n"


@pytest.mark.parametrize("call,error,status,message", [
    (lambda g: g.set_wall(10, 0), IndexError, "out of range", r"cell \(10, 0\) is outside the 10 x 5 grid"),
    (lambda g: g.is_wall(0, -1), IndexError, "out of range", r"cell \(0, -1\)"),
    (lambda g: g.fill_rect(8, 0, 3, 1), IndexError, "out of range", "not inside the 10 x 5 grid"),
    (lambda g: g.fill_rect(0, 0, -1, 1), IndexError, "out of range", "not inside"),
    (lambda g: g.find_path((0, 0), (0, 5)), IndexError, "out of range", r"goal \(0, 5\) is outside"),
    (lambda g: g.find_path((-1, 0), (0, 0)), IndexError, "out of range", r"start \(-1, 0\) is outside"),
    (lambda g: g.same_region((0, 0), (99, 0)), IndexError, "out of range", r"cell b \(99, 0\)"),
    (lambda g: g.find_path((0, 0), (1, 1), method="best"), ValueError, "bad argument",
     "unknown method 'best': expected one of 'jump_point', 'astar', 'shortest'"),
    (lambda g: g.find_path((0, 0), (1, 1), rule="any"), ValueError, "bad argument",
     "unknown rule 'any': expected one of 'pass_corner', 'no_corner_cut'"),
    (lambda g: g.find_path((0, 0), (1, 1), method="jump_point", rule="no_corner_cut"), ValueError,
     "bad argument", "method 'jump_point' does not take rule 'no_corner_cut'"),
    (lambda g: g.prepare("astar", "no_corner_cut"), ValueError, "bad argument",
     "method 'astar' does not take rule 'no_corner_cut'"),
    (lambda g: g.prepare("fast"), ValueError, "bad argument", "unknown method 'fast'"),
    (lambda g: g.find_path((0, 0, 0), (1, 1)), ValueError, "bad argument", r"start must be an \(x, y\) pair"),
    (lambda g: g.find_path("ab", (1, 1)), ValueError, "bad argument", r"start must be an \(x, y\) pair"),
    (lambda g: g.find_path((0.5, 0), (1, 1)), ValueError, "bad argument", r"start must be an \(x, y\) pair"),
    (lambda g: g.region_fill((10, 0)), IndexError, "out of range", r"cell \(10, 0\) is outside"),
    (lambda g: g.region_size((0, -3)), IndexError, "out of range", r"cell \(0, -3\) is outside"),
    (lambda g: g.region_fill("ab"), ValueError, "bad argument", r"cell must be an \(x, y\) pair"),
    (lambda g: g.trace((0, 0), (0, 5)), IndexError, "out of range", r"goal \(0, 5\) is outside"),
    (lambda g: g.trace((0, 0), (1, 1), method="jump_point", rule="no_corner_cut"), ValueError,
     "bad argument", "method 'jump_point' does not take rule 'no_corner_cut'"),
    (lambda g: corvath.Grid(0, 5), ValueError, "out of range", "1 to 16384 cells on each side, got 0 x 5"),
    (lambda g: corvath.Grid(5, corvath.MAX_SIDE + 1), ValueError, "out of range", "got 5 x 16385"),
    (lambda g: corvath.Grid.from_map_text(42), ValueError, "bad argument", "must be str or bytes"),
])
def test_refusals(call, error, status, message):
    grid = corvath.Grid(10, 5)
    with pytest.raises(error, match=message) as raised:
        call(grid)
    assert isinstance(raised.value, corvath.Error)
    assert raised.value.status == status
    assert str(raised.value).endswith(f"({status})")


def test_exception_classes():
    for cls, builtin in [(corvath.OutOfRangeError, IndexError), (corvath.BadArgumentError, ValueError),
                         (corvath.BadMapError, ValueError), (corvath.NoMemoryError, MemoryError),
                         (corvath.SizeError, ValueError)]:
        assert issubclass(cls, corvath.Error) and issubclass(cls, builtin)
        assert cls.__doc__


BAD_MAPS = [  # text, the line the message names, what it says
    ("type octile\nheight 3\nwidth 4\nmap\n....\n.@@\n..T.\n", "line 6"),
    ("type octile\nheight 3\nwidth 4\nmap\n....\n.@@.\n", "line"),
    ("type hex\nheight 3\nwidth 4\nmap\n....\n.@@.\n..T.\n", "line 1"),
    ("type octile\nheight x\nwidth 4\nmap\n....\n", "line 2"),
    ("type octile\nheight 3\nwidth 4\nmap\n....\n.@@.\n..T.\nextra\n", "line 8"),
    ("", "line 1"),
]


@pytest.mark.parametrize("text,line", BAD_MAPS)
def test_bad_map_text_names_the_line(text, line, tmp_path):
    with pytest.raises(corvath.BadMapError, match=line) as raised:
        corvath.Grid.from_map_text(text)
    assert isinstance(raised.value, ValueError) and raised.value.status == "bad map"
    assert str(raised.value).startswith("map text: line ")
    path = tmp_path / "bad.map"
    path.write_text(text)
    with pytest.raises(corvath.BadMapError, match=f"bad.map: {line}"):
        corvath.Grid.from_map_file(path)


@pytest.mark.parametrize("text", [MAP, MAP.encode(), MAP.replace("\n", "\r\n"), MAP + "\n\n"])
def test_map_text_and_files(text, tmp_path):
    grid = corvath.Grid.from_map_text(text)
    expected = np.array([[0, 0, 0, 0], [0, 1, 1, 0], [0, 0, 1, 0]], dtype=bool)
    np.testing.assert_array_equal(grid.walls, expected)
    path = tmp_path / "small.map"
    path.write_bytes(text.encode() if isinstance(text, str) else text)
    for name in (path, str(path)):
        np.testing.assert_array_equal(corvath.Grid.from_map_file(name).walls, expected)


def test_missing_map_file(tmp_path):
    with pytest.raises(FileNotFoundError):
        corvath.Grid.from_map_file(tmp_path / "absent.map")


def test_no_path_is_none_not_an_error():
    grid = corvath.Grid(5, 5)
    grid[:, 2] = True
    assert grid.find_path((0, 0), (4, 4)) is None
    assert grid.find_path((2, 0), (2, 0)) is None  # a wall
    assert grid.find_paths([[0, 0], [0, 0]], [[4, 4], [1, 1]])[0] is None
    assert not grid.same_region((0, 0), (4, 4)) and grid.same_region((0, 0), (1, 4))
