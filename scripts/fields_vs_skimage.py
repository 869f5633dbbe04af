#!/usr/bin/python3
"""Whole distance fields: corvath's corvath_distance_field against
scikit-image's MCP_Geometric.find_costs, on benchmark maps.

For each map, from --sources seeded free cells (one field each), both sides
compute the least cost from the source to every cell: unit costs, or with
--terrain the smooth 1-8 field of terrain_vs_skimage.py (mean rule), under
the free-diagonal move rule (fully_connected=True, the neighbourhood
MCP_Geometric uses) and the four-way rule (fully_connected=False). Walls
are infinite costs for MCP_Geometric. Every cell must agree to 1e-6
relative (infinity where neither reaches). corvath writes its field into a
float32 array with the grid's width as stride.

Usage: fields_vs_skimage.py --lib build/grid/libcorvath_grid.so [--sources N]
       [--rounds R] [--terrain] [--check] MAP.map...
Prints per map and rule: the median time of one field on each side (of
R rounds per source), their ratio, ns per free cell for corvath, and the
largest relative difference. --check: exit 1 on a difference (for the test
suite); exit 77 when scikit-image or a map is missing.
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
except ImportError as missing:
    print(f"fields_vs_skimage: skipped: {missing} (Debian's python3-skimage)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terrain_vs_skimage import read_map, terrain_field  # noqa: E402

RULE_FOUR_WAY, RULE_FREE_DIAGONAL = 2, 3


class Point(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32)]


class FieldQuery(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("sources", ctypes.POINTER(Point)),
                ("source_count", ctypes.c_size_t), ("rule", ctypes.c_int32), ("budget", ctypes.c_double),
                ("cost_rule", ctypes.c_int32)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lib", required=True)
    parser.add_argument("--sources", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seed", type=int, default=29)
    parser.add_argument("--terrain", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("maps", nargs="+")
    args = parser.parse_args()
    for path in args.maps:
        if not os.path.exists(path):
            print(f"fields_vs_skimage: skipped: {path} is missing")
            sys.exit(77)
    lib = ctypes.CDLL(args.lib)
    lib.corvath_field_query_init.restype = FieldQuery
    rng = np.random.default_rng(args.seed)
    failures = 0
    print(f"{'map':<22} {'rule':<14} {'corvath_ms':>10} {'skimage_ms':>10} {'ratio':>7} {'ns/cell':>8} "
          f"{'max_rel_diff':>12}")
    for path in args.maps:
        text, walls = read_map(path)
        height, width = walls.shape
        grid = ctypes.c_void_p()
        assert lib.corvath_grid_load_map_text(text, ctypes.c_size_t(len(text)), ctypes.byref(grid), None,
                                              ctypes.c_size_t(0)) == 0
        costs = np.ones((height, width), dtype=np.float32)
        if args.terrain:
            costs = terrain_field(width, height, 1, False)
            assert lib.corvath_grid_set_costs(grid, costs.ctypes.data_as(ctypes.c_void_p),
                                              ctypes.c_size_t(width)) == 0
        search = ctypes.c_void_p()
        assert lib.corvath_search_create(ctypes.byref(search)) == 0
        sk_costs = costs.astype(np.float64)
        sk_costs[walls] = np.inf
        free = np.argwhere(~walls)
        picks = free[rng.choice(len(free), size=args.sources, replace=False)]
        out = np.empty((height, width), dtype=np.float32)
        for rule, name, connected in ((RULE_FREE_DIAGONAL, "free-diagonal", True),
                                      (RULE_FOUR_WAY, "four-way", False)):
            mcp = MCP_Geometric(sk_costs, fully_connected=connected)
            ours, theirs, worst = [], [], 0.0
            for y, x in picks:
                source = Point(int(x), int(y))
                q = lib.corvath_field_query_init()
                q.sources = ctypes.pointer(source)
                q.source_count = 1
                q.rule = rule
                for _ in range(args.rounds):
                    began = time.perf_counter()
                    status = lib.corvath_distance_field(search, grid, ctypes.byref(q),
                                                        out.ctypes.data_as(ctypes.c_void_p), ctypes.c_size_t(width))
                    ours.append(time.perf_counter() - began)
                    assert status == 0, status
                    began = time.perf_counter()
                    field, _ = mcp.find_costs([(int(y), int(x))])
                    theirs.append(time.perf_counter() - began)
                both = np.isfinite(field) & np.isfinite(out)
                if not np.array_equal(np.isfinite(field), np.isfinite(out)):
                    worst = np.inf
                elif both.any():
                    worst = max(worst, float(np.max(np.abs(out[both] - field[both]) / np.maximum(1, field[both]))))
            a, b = statistics.median(ours), statistics.median(theirs)
            print(f"{os.path.basename(path):<22} {name:<14} {a * 1e3:>10.2f} {b * 1e3:>10.2f} {b / a:>7.1f} "
                  f"{a * 1e9 / len(free):>8.1f} {worst:>12.2e}")
            if worst > 1e-6:
                failures += 1
        lib.corvath_search_free(search)
        lib.corvath_grid_free(grid)
    if args.check and failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
