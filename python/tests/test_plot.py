"""corvath.plot: a picture when matplotlib is there, a clear ImportError
when it is not."""

import sys

import pytest

import corvath


def test_plot_draws_walls_and_paths(tmp_path):
    pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")
    import matplotlib
    matplotlib.use("Agg")
    grid = corvath.Grid(30, 20)
    grid[2:18, 10] = True
    paths = [grid.find_path((2, 2), (25, 15)), grid.find_path((0, 0), (29, 0), cells=True), None]
    ax = corvath.plot(grid, paths)
    assert len(ax.images) == 1 and ax.images[0].get_array().shape == (20, 30)
    assert len(ax.lines) == 6  # a line, a start and a goal per path
    xs, ys = ax.lines[0].get_data()
    assert list(xs) == paths[0].points[:, 0].tolist() and list(ys) == paths[0].points[:, 1].tolist()
    out = tmp_path / "grid.png"
    ax.figure.savefig(out)
    assert out.stat().st_size > 1000
    assert len(corvath.plot(grid, ax=ax).images) == 2
    with pytest.raises(TypeError, match="corvath.Grid"):
        corvath.plot(grid.walls)


def test_plot_without_matplotlib(monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    monkeypatch.setitem(sys.modules, "matplotlib.pyplot", None)
    with pytest.raises(ImportError, match="corvath.plot needs matplotlib.*python3-matplotlib"):
        corvath.plot(corvath.Grid(3, 3))
