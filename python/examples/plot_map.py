"""Draws four shortest paths on a .map file with corvath.plot.

Usage: python3 plot_map.py MAP_FILE OUT.png [SEED]
(docs/python-plot.png is this on AR0011SR.map of the benchmark sets, seed 3.)
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import numpy as np  # noqa: E402

import corvath  # noqa: E402


def main(map_file, out, seed=3):
    grid = corvath.Grid.from_map_file(map_file)
    free = np.argwhere(~grid.walls)  # (y, x) rows
    rng = np.random.default_rng(seed)
    paths = []
    for _ in range(10_000):
        if len(paths) == 4:
            break
        (ay, ax), (by, bx) = free[rng.integers(len(free), size=2)]
        path = grid.find_path((ax, ay), (bx, by), cells=True)
        if path is not None and path.length > min(grid.shape) * 0.3:
            paths.append(path)
    ax = corvath.plot(grid, paths)
    ax.set_title(f"corvath.plot: {os.path.basename(map_file)}, {len(paths)} shortest paths")
    ax.figure.tight_layout()
    ax.figure.savefig(out, dpi=80)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], *(int(a) for a in sys.argv[3:]))
