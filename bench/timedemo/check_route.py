#!/usr/bin/env python3
"""Checks the timedemo's state dumps (JSON lines on stdin or in a file): every camera position lies
inside one of the level's four spaces, and the route passed through all four.

Prints one line per space with the dumps found in it and the leaves seen there; exits 1 when the
camera left the level or missed a space.
"""

import json
import sys

# The four spaces of the built-in level: x, z ranges (floor at y -10, walls up to 10, the roof over
# z -40..40 up to 40), with the camera sphere's radius of 1 inside the walls.
SPACES = [
    ("room A", (-80, 20), (-60, 60)),
    ("corridor B", (20, 170), (-40, 40)),
    ("passage C", (100, 120), (40, 80)),
    ("room D", (60, 160), (80, 160)),
]


def ceiling(x, z):
    if -40 <= z <= 40 and -80 <= x <= 170:
        return 10 + 30 * (1 - abs(z) / 40)
    return 10


def space_of(position):
    x, y, z = position
    if not -10 <= y <= ceiling(x, z):
        return None
    for name, (x0, x1), (z0, z1) in SPACES:
        if x0 <= x <= x1 and z0 <= z <= z1:
            return name
    return None


def main():
    source = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    visits = {name: [] for name, _, _ in SPACES}
    leaves = {name: set() for name, _, _ in SPACES}
    outside = []
    for line in source:
        line = line.strip()
        if not line.startswith("{"):
            continue
        dump = json.loads(line)
        if "position" not in dump:
            continue
        space = space_of(dump["position"])
        if space is None:
            outside.append(dump)
            continue
        visits[space].append(dump["frame"])
        leaves[space].add(dump["leaf"])
    ok = not outside
    for name, frames in visits.items():
        seen = ",".join(str(leaf) for leaf in sorted(leaves[name]))
        print(f"route: {name:<10} {len(frames):3d} dumps, leaves {seen or '-'}"
              + (f", frames {frames[0]}..{frames[-1]}" if frames else ""))
        ok = ok and bool(frames)
    for dump in outside:
        print(f"route: frame {dump['frame']} outside the level at {dump['position']}")
    print("route: " + ("inside the level, all four spaces passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
