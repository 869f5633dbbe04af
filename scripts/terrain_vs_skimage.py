#!/usr/bin/python3
"""Least-cost paths on terrain: corvath's shortest-path method against
scikit-image's MCP_Geometric, on the terrain versions of benchmark maps.

Each NAME.map gets pathbench's seeded terrain (bench/pathbench/terrain_field.h,
made here bit for bit in numpy): a smooth field of costs 1 to 8, or with
--spikes that field with 10 % of cells at 20. Walls are infinite costs for
MCP_Geometric. For each pair of NAME.map.scen (--pairs N: the first N), both
sides find the least cost from start to goal under the mean rule, with the
free-diagonal move rule (fully_connected=True) and the four-way rule
(fully_connected=False); the costs must agree to 1e-6 relative. One
MCP_Geometric object per map and rule is made once and reused, and
find_costs() runs from the start with the goal as its end, as a caller would;
likewise corvath_grid_prepare builds the grid's landmark distances once per
map and rule before the timed queries.

Usage: terrain_vs_skimage.py --lib build/grid/libcorvath_grid.so [--pairs N]
       [--stride K] [--spikes] [--check] [--seed S] MAP.map...
Prints per map and rule: pairs, the median time per query of each side, their
ratio, and the largest relative cost difference. --check: exit 1 on any
difference beyond 1e-6 (for the test suite); exit 77 when scikit-image or a
map is missing.
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

try:
    import numpy as np
    from skimage.graph import MCP_Geometric
except ImportError as missing:  # the test that runs this skips
    print(f"terrain_vs_skimage: skipped: {missing} (Debian's python3-skimage)")
    sys.exit(77)

MASK = (1 << 64) - 1
LATTICE = 16
RULE_FOUR_WAY, RULE_FREE_DIAGONAL = 2, 3
METHOD_SHORTEST = 2
COST_MEAN = 0


class Query(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("start_x", ctypes.c_int32), ("start_y", ctypes.c_int32),
                ("goal_x", ctypes.c_int32), ("goal_y", ctypes.c_int32), ("method", ctypes.c_int32),
                ("rule", ctypes.c_int32), ("flags", ctypes.c_uint32), ("cost_rule", ctypes.c_int32)]


def terrain_hash(seed, i, j):
    """terrain_hash() of terrain_field.cpp on arrays of i and j (uint64)."""
    with np.errstate(over="ignore"):
        z = (np.uint64(seed) * np.uint64(1000003) + i.astype(np.uint64) * np.uint64(7919) +
             j.astype(np.uint64) * np.uint64(104729))
        z = z + np.uint64(0x9E3779B97F4A7C15)
        z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        z = z ^ (z >> np.uint64(31))
    return (z >> np.uint64(11)).astype(np.float64) * 2.0**-53


def terrain_field(width, height, seed, spikes):
    y, x = np.mgrid[0:height, 0:width]
    i, j = x // LATTICE, y // LATTICE
    tx = (x % LATTICE).astype(np.float64) / LATTICE
    ty = (y % LATTICE).astype(np.float64) / LATTICE
    sx = tx * tx * (3.0 - 2.0 * tx)
    sy = ty * ty * (3.0 - 2.0 * ty)
    v00, v10 = terrain_hash(seed, i, j), terrain_hash(seed, i + 1, j)
    v01, v11 = terrain_hash(seed, i, j + 1), terrain_hash(seed, i + 1, j + 1)
    a = v00 + (v10 - v00) * sx
    b = v01 + (v11 - v01) * sx
    v = a + (b - a) * sy
    costs = (1.0 + 7.0 * v).astype(np.float32)
    if spikes:
        costs[terrain_hash(seed + 1, x, y) < 0.1] = np.float32(20.0)
    return costs


def read_map(path):
    with open(path, "rb") as f:
        text = f.read()
    lines = text.decode("ascii").splitlines()
    at = lines.index("map")
    size = {k: int(v) for k, v in (line.split() for line in lines[:at] if line.split()[0] in ("width", "height"))}
    rows = lines[at + 1:at + 1 + size["height"]]
    walls = np.array([[c not in ".GS" for c in row[:size["width"]]] for row in rows], dtype=bool)
    return text, walls


def read_pairs(path, count, stride):
    pairs = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 9 or fields[0] == "version":
                continue
            pairs.append((int(fields[4]), int(fields[5]), int(fields[6]), int(fields[7])))
    pairs = pairs[::stride]
    return pairs[:count] if count else pairs


class Point(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32)]


def draw_picture(lib, args):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    path = args.maps[0]
    text, walls = read_map(path)
    height, width = walls.shape
    costs = terrain_field(width, height, args.seed, args.spikes)
    grid, search = ctypes.c_void_p(), ctypes.c_void_p()
    lib.corvath_grid_load_map_text(text, ctypes.c_size_t(len(text)), ctypes.byref(grid), None, ctypes.c_size_t(0))
    lib.corvath_grid_set_costs(grid, costs.ctypes.data_as(ctypes.c_void_p), ctypes.c_size_t(width))
    lib.corvath_search_create(ctypes.byref(search))
    sx, sy, gx, gy = read_pairs(path + ".scen", 0, 1)[-1]
    lines = []
    for rule, colour in ((RULE_FREE_DIAGONAL, "red"), (RULE_FOUR_WAY, "orange")):
        q = Query(ctypes.sizeof(Query), sx, sy, gx, gy, METHOD_SHORTEST, rule, 1, COST_MEAN)  # every cell
        assert lib.corvath_find_path(search, grid, ctypes.byref(q)) == 0
        cells, count = ctypes.POINTER(Point)(), ctypes.c_size_t()
        lib.corvath_path_cells(search, ctypes.byref(cells), ctypes.byref(count))
        lines.append(([cells[i].x for i in range(count.value)], [cells[i].y for i in range(count.value)], colour))
    shown = np.ma.masked_array(costs, walls)
    plt.figure(figsize=(width / 40, height / 40), dpi=80)
    terrain = plt.imshow(shown, cmap="YlGn", vmin=1, vmax=8, interpolation="nearest")
    plt.imshow(np.ma.masked_array(walls, ~walls), cmap="gray_r", vmin=0, vmax=1, interpolation="nearest")
    for xs, ys, colour in lines:
        plt.plot(xs, ys, color=colour, linewidth=1.5)
    plt.colorbar(terrain, fraction=0.03, label="cost (red: free diagonal, orange: four-way)")
    plt.axis("off")
    plt.tight_layout()
    plt.savefig(args.picture)
    print(f"terrain_vs_skimage: {args.picture}: ({sx}, {sy}) -> ({gx}, {gy}) on {os.path.basename(path)}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lib", required=True)
    parser.add_argument("--pairs", type=int, default=0)
    parser.add_argument("--stride", type=int, default=1, help="every K-th pair of the .scen file")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--spikes", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--picture", help="draw the terrain and the longest pair's least-cost path of the "
                        "first map (free diagonal) into this PNG, with matplotlib, and stop")
    parser.add_argument("maps", nargs="+")
    args = parser.parse_args()
    for path in args.maps:
        if not os.path.exists(path) or not os.path.exists(path + ".scen"):
            print(f"terrain_vs_skimage: skipped: {path} or its .scen is missing")
            sys.exit(77)
    lib = ctypes.CDLL(args.lib)
    lib.corvath_status_name.restype = ctypes.c_char_p
    if args.picture:
        return draw_picture(lib, args)
    failures = 0
    print(f"{'map':<22} {'rule':<14} {'pairs':>5} {'corvath_us':>11} {'skimage_us':>11} {'ratio':>8} "
          f"{'max_rel_diff':>12}")
    for path in args.maps:
        text, walls = read_map(path)
        height, width = walls.shape
        costs = terrain_field(width, height, args.seed, args.spikes)
        grid = ctypes.c_void_p()
        status = lib.corvath_grid_load_map_text(text, ctypes.c_size_t(len(text)), ctypes.byref(grid), None,
                                                ctypes.c_size_t(0))
        assert status == 0, status
        status = lib.corvath_grid_set_costs(grid, costs.ctypes.data_as(ctypes.c_void_p), ctypes.c_size_t(width))
        assert status == 0, status
        search = ctypes.c_void_p()
        assert lib.corvath_search_create(ctypes.byref(search)) == 0
        sk_costs = costs.astype(np.float64)
        sk_costs[walls] = np.inf
        pairs = read_pairs(path + ".scen", args.pairs, args.stride)
        for rule, name, connected in ((RULE_FREE_DIAGONAL, "free-diagonal", True),
                                      (RULE_FOUR_WAY, "four-way", False)):
            # Each side's one-time work stays out of the timing: the landmark
            # distances here (as pathbench does), the MCP object there.
            assert lib.corvath_grid_prepare(grid, METHOD_SHORTEST, rule) == 0
            mcp = MCP_Geometric(sk_costs, fully_connected=connected)
            ours, theirs, worst = [], [], 0.0
            for sx, sy, gx, gy in pairs:
                q = Query(ctypes.sizeof(Query), sx, sy, gx, gy, METHOD_SHORTEST, rule, 0, COST_MEAN)
                t0 = time.perf_counter_ns()
                status = lib.corvath_find_path(search, grid, ctypes.byref(q))
                ours.append((time.perf_counter_ns() - t0) / 1000)
                cost = ctypes.c_double()
                lib.corvath_path_cost(search, ctypes.byref(cost))
                t0 = time.perf_counter_ns()
                cumulative, _ = mcp.find_costs([(sy, sx)], [(gy, gx)])
                theirs.append((time.perf_counter_ns() - t0) / 1000)
                reference = float(cumulative[gy, gx])
                if status != 0 or not np.isfinite(reference):
                    if not (status == 1 and not np.isfinite(reference)):
                        failures += 1
                        print(f"{path}: ({sx}, {sy}) -> ({gx}, {gy}) {name}: status {status}, reference {reference}")
                    continue
                diff = abs(cost.value - reference) / max(1.0, abs(reference))
                worst = max(worst, diff)
                if diff > 1e-6:
                    failures += 1
                    print(f"{path}: ({sx}, {sy}) -> ({gx}, {gy}) {name}: cost {cost.value!r}, skimage {reference!r}")
            a, b = statistics.median(ours), statistics.median(theirs)
            print(f"{os.path.basename(path):<22} {name:<14} {len(pairs):>5} {a:>11.1f} {b:>11.1f} {b / a:>8.2f} "
                  f"{worst:>12.2e}", flush=True)
        lib.corvath_search_free(search)
        lib.corvath_grid_free(grid)
    if failures:
        print(f"terrain_vs_skimage: {failures} differences beyond 1e-6")
    return 1 if args.check and failures else 0


if __name__ == "__main__":
    sys.exit(main())
