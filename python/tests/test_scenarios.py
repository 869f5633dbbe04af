"""corvath.scenarios: .scen files read into arrays, refusals naming the line."""

import numpy as np
import pytest

from corvath.scenarios import read_scenarios, scenario_maps


def test_lines_become_arrays_in_file_order(tmp_path):
    scen = tmp_path / "a.map.scen"
    scen.write_bytes(b"version 1\r\n0\ta.map\t8\t4\t1\t2\t6\t3\t5.41421356\r\n3\ta.map\t8\t4\t7\t0\t0\t0\t7\r\n\r\n")
    lines = read_scenarios(scen)
    assert lines.starts.dtype == np.int32 and lines.starts.tolist() == [[1, 2], [7, 0]]
    assert lines.goals.tolist() == [[6, 3], [0, 0]]
    assert lines.buckets.tolist() == [0, 3]
    assert lines.optimal.tolist() == pytest.approx([5.41421356, 7.0])
    empty = tmp_path / "b.map.scen"
    empty.write_text("version 1\n")
    assert read_scenarios(empty).starts.shape == (0, 2)


@pytest.mark.parametrize("line,message", [
    ("0\ta.map\t8\t4\t1\t2\t6\t3\n", "line 2: expected 9 fields, got 8"),
    ("0\ta.map\t8\t4\tx\t2\t6\t3\t1.0\n", "line 2: a bucket, cell or length is not a number"),
    ("0\ta.map\t8\t4\t1\t2\t6\t3\tlong\n", "line 2: a bucket, cell or length is not a number"),
])
def test_bad_lines_are_refused_by_number(tmp_path, line, message):
    scen = tmp_path / "a.map.scen"
    scen.write_text("version 1\n" + line)
    with pytest.raises(ValueError, match=message):
        read_scenarios(scen)


def test_maps_are_those_with_their_scen_file(tmp_path):
    for name in ("b.map", "b.map.scen", "a.map", "a.map.scen", "lone.map", "other.scen"):
        (tmp_path / name).write_text("")
    assert [p.name for p in scenario_maps(tmp_path)] == ["a.map", "b.map"]
