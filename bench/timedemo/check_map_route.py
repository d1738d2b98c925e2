#!/usr/bin/env python3
"""Checks a level file's timedemo dumps (JSON lines on stdin): every dump's camera leaf is an
empty leaf of the level as worldinfo compiles it.

  check_map_route.py WORLDINFO MAP < dumps

Prints the dumps and the distinct leaves seen; exits 1 when a dump is in a solid leaf or missing
from the level.
"""

import json
import subprocess
import sys


def main():
    worldinfo, level = sys.argv[1:3]
    # A level with warnings (exit code 3) is compiled all the same.
    compiled = subprocess.run([worldinfo, "--json", "--map", level], capture_output=True,
                              text=True)
    if compiled.returncode not in (0, 3):
        sys.exit(f"worldinfo ended with code {compiled.returncode}: {compiled.stderr}")
    document = json.loads(compiled.stdout)
    solid = {leaf["id"]: leaf["solid"] for leaf in document["leaves"]}
    dumps = 0
    leaves = set()
    bad = []
    for line in sys.stdin:
        line = line.strip()
        if not line.startswith("{"):
            continue
        dump = json.loads(line)
        if "leaf" not in dump:
            continue
        dumps += 1
        leaves.add(dump["leaf"])
        if solid.get(dump["leaf"], True):
            bad.append(dump)
    for dump in bad:
        print(f"route: frame {dump['frame']} in solid leaf {dump['leaf']} at {dump['position']}")
    ok = dumps > 0 and not bad
    print(f"route: {dumps} dumps in {len(leaves)} leaves, "
          + ("all empty" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
