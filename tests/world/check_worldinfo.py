#!/usr/bin/env python3
"""Runs `worldinfo --json` and checks that it parses and holds the built-in level's figures."""
import json
import subprocess
import sys


def main(worldinfo):
    output = subprocess.run([worldinfo, "--json"], check=True, capture_output=True, text=True)
    world = json.loads(output.stdout)
    failures = []

    def expect(what, actual, expected):
        if actual != expected:
            failures.append(f"{what}: got {actual!r}, expected {expected!r}")

    nodes = world["nodes"]
    expect("node ids", [n["id"] for n in nodes], [1, 2, 3, 4, 5, 6])
    expect("splitters", [n["splitterLevelIndex"] for n in nodes], [8, 2, 40, 28, 22, 12])
    expect("root's local splitter index", nodes[0]["splitterLocalIndex"], 8)
    expect("front counts", [n["frontCount"] for n in nodes], [32, 17, 12, 24, 12, 14])
    expect("back counts", [n["backCount"] for n in nodes], [34, 15, 5, 26, 12, 12])
    children = [(n["front"]["kind"], n["front"]["id"], n["back"]["kind"], n["back"]["id"])
                for n in nodes]
    expect("children", children, [("node", 2, "node", 4), ("node", 3, "leaf", 3),
                                  ("leaf", 1, "leaf", 2), ("node", 5, "node", 6),
                                  ("leaf", 4, "leaf", 5), ("leaf", 6, "leaf", 7)])
    expect("leaves", [(l["id"], l["polygonCount"]) for l in world["leaves"]],
           list(enumerate([12, 5, 15, 12, 12, 14, 12], start=1)))
    expect("polygonTotal", world["polygonTotal"], 82)
    expect("fragments", world["fragments"], 46)
    expect("distributed", world["distributed"], [3, 3, 10, 7, 14, 13, 19])
    expect("coplanarTests", world["coplanarTests"], 982)

    portals = world["portals"]
    expect("portal leaves", [p["leaf"] for p in portals], [1, 2, 3, 4, 5, 6, 7])
    links = sorted((p["leaf"], c["neighbourLeaf"]) for p in portals for c in p["copies"])
    expect("portal links", links, sorted([(1, 2), (1, 5), (1, 3), (2, 1), (2, 3), (3, 1), (3, 2),
                                          (3, 4), (4, 3), (4, 7), (5, 1), (6, 7), (7, 6),
                                          (7, 4)]))
    copies = {(p["leaf"], c["neighbourLeaf"]): c for p in portals for c in p["copies"]}
    ceiling = copies.get((1, 2))
    expect("leaf 1's ceiling copy", ceiling and ceiling["vertices"],
           [[20, 10, -40], [20, 10, 40], [-80, 10, 40], [-80, 10, -40]])
    for (leaf, neighbour), copy in copies.items():
        partner = copies.get((neighbour, leaf))
        expect(f"partner of {leaf}->{neighbour}", partner and partner["vertices"][::-1],
               copy["vertices"])

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
