"""Readers for the benchmark sets' .scen files (NAME.map.scen beside NAME.map).

A .scen file starts with a "version" line; each further line holds, split by
tabs or spaces: bucket, map file, map width, map height, start x, start y,
goal x, goal y, optimal length (without corner cutting).
"""

from collections import namedtuple
from pathlib import Path

import numpy as np

__all__ = ["Scenarios", "read_scenarios", "scenario_maps"]

Scenarios = namedtuple("Scenarios", "starts goals buckets optimal")
Scenarios.__doc__ = """The lines of a .scen file as arrays, in file order: starts and goals
(k, 2) int32 arrays of (x, y), buckets a (k,) int32 array, optimal a (k,)
float64 array of the lengths the file gives."""


def read_scenarios(path):
    """The Scenarios of a .scen file. ValueError naming the file and the line
    for a line that does not have the nine fields with whole numbers where
    cells and sizes go."""
    starts, goals, buckets, optimal = [], [], [], []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            fields = line.split()
            if not fields or (number == 1 and fields[0] == "version"):
                continue
            if len(fields) != 9:
                raise ValueError(f"{path}: line {number}: expected 9 fields, got {len(fields)}")
            try:
                bucket, sx, sy, gx, gy = (int(fields[i]) for i in (0, 4, 5, 6, 7))
                length = float(fields[8])
            except ValueError:
                raise ValueError(f"{path}: line {number}: a bucket, cell or length is not a number") from None
            buckets.append(bucket)
            starts.append((sx, sy))
            goals.append((gx, gy))
            optimal.append(length)
    cells = lambda items: np.array(items, dtype=np.int32).reshape(-1, 2)
    return Scenarios(cells(starts), cells(goals), np.array(buckets, dtype=np.int32),
                     np.array(optimal, dtype=np.float64))


def scenario_maps(folder):
    """Every NAME.map in `folder` with a NAME.map.scen beside it, in name order."""
    return sorted(p for p in Path(folder).glob("*.map") if p.with_name(p.name + ".scen").is_file())
