#!/usr/bin/env python3
"""Checks a pathbench run's JSON and CSV reports: the shortest-path search
under each rule is there beside the other searches, its length reads 1.000
against the optimum of its own rule, and the nodes expanded are given
exactly for the searches that can tell them."""
import csv
import json
import sys

TELL_NODES = {"grid_jps", "grid_astar", "shortest", "shortest_nocut", "reference"}
SILENT = {"JPS_Fast", "A_pathfind"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main(json_path, csv_path):
    with open(json_path) as f:
        run = json.load(f)
    if not run["maps"]:
        fail("no map in the report")
    for m in run["maps"]:
        searches = m["searches"]
        for name in TELL_NODES | SILENT:
            if searches[name]["queries"] != m["queries"]:
                fail("%s: %s ran %s of %s queries" % (m["name"], name, searches[name]["queries"], m["queries"]))
        for name in ("shortest", "shortest_nocut"):
            ratio = searches[name]["length_ratio_mean"]
            if ratio is None or abs(ratio - 1) > 1e-6 or abs(searches[name]["length_ratio_max"] - 1) > 1e-6:
                fail("%s: %s length / optimum %s, not 1" % (m["name"], name, ratio))
        for name in TELL_NODES:
            nodes = searches[name]["expanded_mean"]
            if not isinstance(nodes, (int, float)) or nodes <= 0:
                fail("%s: %s gives no nodes expanded (%r)" % (m["name"], name, nodes))
        for name in SILENT:
            if searches[name]["expanded_mean"] is not None:
                fail("%s: %s claims a node count it cannot see" % (m["name"], name))
    with open(csv_path, newline="") as f:
        rows = list(csv.DictReader(f))
    named = {(r["map"], r["search"]): r for r in rows}
    for m in run["maps"]:
        for name in TELL_NODES | SILENT:
            row = named.get((m["name"], name))
            if row is None:
                fail("%s: no CSV row for %s" % (m["name"], name))
            if (row["expanded_mean"] == "") != (name in SILENT):
                fail("%s: CSV expanded_mean of %s is %r" % (m["name"], name, row["expanded_mean"]))
    print("PASS: %d maps" % len(run["maps"]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
