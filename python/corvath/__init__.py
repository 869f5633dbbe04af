"""corvath: 8-connected paths on grids of free and wall cells.

    >>> import numpy as np, corvath
    >>> walls = np.zeros((48, 64), dtype=bool)
    >>> walls[0:40, 30] = True                    # rows first: a wall at x = 30
    >>> grid = corvath.Grid(walls)
    >>> path = grid.find_path((5, 5), (50, 10))   # cells are (x, y)
    >>> path.points[0].tolist(), path.points[-1].tolist()
    ([5, 5], [50, 10])

Grid holds the walls and terrain costs and answers queries (find_path,
find_paths on many threads, any-angle paths, least-cost paths, trace,
same_region, region_fill, region_size); Path holds one answer as numpy arrays. plot() draws
a grid and paths with matplotlib when it is installed. See help(corvath.Grid).
corvath.scenarios reads .scen files; corvath.dask runs batches, or every
.scen line of a folder of maps, across a dask.distributed cluster.
"""

from ._corvath import (
    COST_RULES,
    MAX_SIDE,
    METHODS,
    RULES,
    BadArgumentError,
    BadMapError,
    CostAt,
    Error,
    Grid,
    NoMemoryError,
    OutOfRangeError,
    Path,
    SizeError,
    TRACE_EXPAND,
    TRACE_SCAN,
    library_version,
)

__version__ = "1.0.0"

# Shown (and pickled) as corvath.Grid and corvath.Path, where users find them.
Grid.__module__ = Path.__module__ = CostAt.__module__ = __name__

__all__ = [
    "Grid",
    "Path",
    "CostAt",
    "plot",
    "METHODS",
    "RULES",
    "COST_RULES",
    "MAX_SIDE",
    "TRACE_EXPAND",
    "TRACE_SCAN",
    "Error",
    "BadArgumentError",
    "OutOfRangeError",
    "NoMemoryError",
    "BadMapError",
    "SizeError",
    "library_version",
]


def plot(grid, path=None, ax=None):
    """Draws `grid` (walls dark, free cells light) and a path or paths on it.

    grid  a Grid
    path  None, a Path, or an iterable of Paths (None items are left out)
    ax    a matplotlib Axes to draw into; None makes a new figure

    Cell (x, y) is drawn centred at (x, y), y downwards as in the grid. The
    start of each path is a circle, its goal a square. Returns the Axes
    (save with ax.figure.savefig(...)). Raises ImportError when matplotlib
    is not installed (Debian: python3-matplotlib).
    """
    try:
        import matplotlib.pyplot as plt
    except ImportError as error:
        raise ImportError(
            "corvath.plot needs matplotlib, which is not installed "
            "(Debian: apt-get install python3-matplotlib)"
        ) from error
    if not isinstance(grid, Grid):
        raise TypeError(f"plot() draws a corvath.Grid, got {type(grid).__name__}")
    if ax is None:
        _, ax = plt.subplots(figsize=(min(12, 2 + grid.width / 16), min(12, 2 + grid.height / 16)))
    ax.imshow(grid.walls, cmap="Greys", vmin=0, vmax=1.25, interpolation="nearest", origin="upper")
    if path is None:
        paths = []
    elif isinstance(path, Path):
        paths = [path]
    else:
        paths = [p for p in path if p is not None]
    for p in paths:
        if not isinstance(p, Path):
            raise TypeError(f"plot() draws corvath.Path objects, got {type(p).__name__}")
        # Cells are drawn centred on their coordinates, so points of the
        # plane (any-angle waypoints; else the cells' centres) shift by half.
        line = p.cells if p.cells is not None else p.real_points - 0.5
        (drawn,) = ax.plot(line[:, 0], line[:, 1], linewidth=2)
        ax.plot(*line[0], marker="o", color=drawn.get_color())
        ax.plot(*line[-1], marker="s", color=drawn.get_color())
    ax.set_xlim(-0.5, grid.width - 0.5)
    ax.set_ylim(grid.height - 0.5, -0.5)
    ax.set_aspect("equal")
    return ax
