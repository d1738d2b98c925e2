#!/usr/bin/env python3
"""Checks the build's own level, rooms.map: it compiles sealed and without a message, with the
lights, rooms and surfaces makelevel writes and the spawn in an empty leaf; and the timedemo's
route through it, flown small on a virtual clock by sandrel-headless, stays in empty leaves.

  check_rooms_map.py WORLDINFO SANDREL_HEADLESS RUN_DIR MAP TIMEDEMO_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from check_worldinfo_map import leaf_at

ROOMS = 8 * 6


def main(worldinfo, headless, run_dir, level, timedemo):
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append(what)

    summary = subprocess.run([worldinfo, "--map", level], capture_output=True, text=True)
    text = summary.stdout
    expect("no leak", not text.startswith("LEAK"))
    expect("no message from the compiler",
           "\n0 messages" in text and summary.stderr == "" and summary.returncode == 0)
    document = json.loads(subprocess.run([worldinfo, "--json", "--map", level], check=True,
                                         capture_output=True, text=True).stdout)
    expect("no leak in the document", document["leak"] is None)
    with open(level) as source:
        written_lights = sum(line.strip() == '"classname" "light"' for line in source)
    expect("every light is read", len(document["lights"]) == written_lights)
    expect("two to four lights a room", 2 * ROOMS <= written_lights <= 5 * ROOMS)
    expect("a few hundred to a couple of thousand brushes", 300 <= document["brushes"] <= 2000)
    empty = [leaf for leaf in document["leaves"] if not leaf["solid"]]
    expect("more empty leaves than rooms", len(empty) > ROOMS)
    textures = {p["texture"] for leaf in empty for p in leaf["polygons"]}
    expect("floors, walls, ceilings, water and sky",
           {"floor1", "wall1", "ceiling1", "*water1", "sky1"} <= textures)
    expect("spawn facing east", document["spawn"]["yaw"] == 0)
    expect("spawn in an empty leaf", not leaf_at(document, document["spawn"]["position"])["solid"])

    with tempfile.TemporaryDirectory(prefix="sandrel-rooms-") as scratch:
        for name in os.listdir(run_dir):
            path = os.path.join(run_dir, name)
            if os.path.isfile(path):
                shutil.copy(path, scratch)
        script = os.path.join(scratch, "route.script")
        with open(script, "w") as out:
            subprocess.run([sys.executable, os.path.join(timedemo, "map_route.py"), "--window",
                            "320", "240", "--clock", "20", level], stdout=out, check=True)
        flight = subprocess.run([headless, script], cwd=scratch, capture_output=True, text=True)
        expect(f"the flight ends cleanly (code {flight.returncode}: {flight.stderr[-500:]})",
               flight.returncode == 0)
        check = subprocess.run([sys.executable, os.path.join(timedemo, "check_map_route.py"),
                                worldinfo, level], input=flight.stdout, capture_output=True,
                               text=True)
        print(check.stdout, end="")
        expect("the route stays in empty leaves", check.returncode == 0)
        positions = [json.loads(line)["position"] for line in flight.stdout.splitlines()
                     if line.startswith("{")]
        spread = max(abs(a[0] - b[0]) + abs(a[2] - b[2]) for a in positions for b in positions)
        expect(f"the route leaves the first room ({spread:.0f} world units; a room is 56)",
               spread > 56)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
