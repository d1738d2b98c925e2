#!/usr/bin/env python3
"""Runs `worldinfo --map` on copies of the compiler's test maps, as text and as JSON, and checks
the messages, the exit codes, the point file it writes beside a leaking map and the added fields
of the built-in level's document."""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

# What the exit code says: the level is clean, did not compile, or has a leak or other warnings.
CLEAN, ERROR, WARNINGS = 0, 1, 3


def run_with_code(worldinfo, code, *arguments):
    """The finished run, which must end with that code."""
    result = subprocess.run([worldinfo, *arguments], capture_output=True, text=True)
    if result.returncode != code:
        raise RuntimeError(f"worldinfo {' '.join(arguments)} ended with code "
                           f"{result.returncode}, not {code}: {result.stderr}")
    return result


def run(worldinfo, *arguments, code=CLEAN):
    return run_with_code(worldinfo, code, *arguments).stdout


def to_world(document, point):
    """A map point through the document's transform."""
    transform = document["transform"]
    return [sum(m * p for m, p in zip(row, point)) + o
            for row, o in zip(transform["matrix"], transform["offset"])]


def close(a, b, tolerance=1e-3):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def strict_json(text):
    """The document, refusing the NaN and Infinity that Python's reader takes but JSON has not."""
    def refuse(constant):
        raise ValueError("not JSON: " + constant)
    return json.loads(text, parse_constant=refuse)


def leaf_at(document, position):
    """The leaf of a worldinfo document that holds a world point: in front of or behind each
    node's plane as findLeaf goes."""
    nodes = {node["id"]: node for node in document["nodes"]}
    at = ("node", 1)
    while at[0] == "node":
        plane = nodes[at[1]]["plane"]
        side = sum(n * p for n, p in zip(plane["normal"], position))
        at = tuple(nodes[at[1]]["front" if side - plane["distance"] >= 0 else "back"].values())
    return document["leaves"][at[1] - 1]


def main(worldinfo, source_maps):
    # The point files land beside the maps: never in the checkout.
    with tempfile.TemporaryDirectory(prefix="sandrel-worldinfo-") as maps:
        for name in ("two_rooms.map", "box_hole.map", "pillar_room.map"):
            shutil.copy(os.path.join(source_maps, name), maps)
        return check(worldinfo, maps)


def check(worldinfo, maps):
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append(what)

    rooms = os.path.join(maps, "two_rooms.map")
    clean = run_with_code(worldinfo, CLEAN, "--map", rooms)
    expect("clean: nothing on standard error", clean.stderr == "")
    expect("clean: no point file", not os.path.exists(os.path.join(maps, "two_rooms.pts")))
    first = json.loads(run(worldinfo, "--json", "--map", rooms))
    second = json.loads(run(worldinfo, "--json", "--map", rooms))
    expect("times per stage and total", set(first["times"]) >= {"read", "bsp", "portals", "total"})
    first.pop("times")
    second.pop("times")
    expect("two runs give the same document", first == second)
    expect("counts", (first["entities"], first["brushes"], first["brushFaces"]) == (3, 9, 54))
    expect("no leak", first["leak"] is None)
    expect("transform", first["transform"] == {
        "matrix": [[0.125, 0, 0], [0, 0, 0.125], [0, -0.125, 0]], "offset": [0, 0, 0]})
    expect("spawn", first["spawn"] == {"position": [8, 3, -16], "mapPosition": [64, 128, 24],
                                       "yaw": 0})
    expect("light", [(l["position"], l["mapPosition"], l["intensity"]) for l in first["lights"]]
           == [([50, 8, -16], [400, 128, 64], 200)])
    expect("no messages", first["messages"] == [])
    empty = [leaf for leaf in first["leaves"] if not leaf["solid"]]
    expect("three empty leaves", len(empty) == 3)
    expect("solid leaves have no polygons",
           all(not leaf["polygons"] for leaf in first["leaves"] if leaf["solid"]))
    expect("polygonTotal", first["polygonTotal"] == sum(len(l["polygons"]) for l in empty))
    textures = {p["texture"] for leaf in empty for p in leaf["polygons"]}
    expect("texture names", textures == {"floor", "ceiling", "wall"})

    expect("spawn in an empty leaf",
           not leaf_at(first, first["spawn"]["position"])["solid"])

    hole = os.path.join(maps, "box_hole.map")
    points = os.path.join(maps, "box_hole.pts")
    leaking = json.loads(run(worldinfo, "--json", "--map", hole, code=WARNINGS))
    leak = leaking["leak"]
    expect("leak path", leak is not None and len(leak["path"]) >= 3)
    expect("leak: map and world points alike",
           len(leak["mapPath"]) == len(leak["path"]) and
           all(close(to_world(leaking, m), w) for m, w in zip(leak["mapPath"], leak["path"])))
    expect("leak: from the start", leak["mapPath"][0] == [64, 128, 24])
    leak_text = ("leak: the outside is reached from this info_player_start through "
                 f"{len(leak['path']) - 2} openings; the level is kept whole")
    expect("leak: the message", leaking["messages"] == [
        {"file": hole, "line": 87, "column": 1, "severity": "warning", "text": leak_text}])
    summary = run_with_code(worldinfo, WARNINGS, "--map", hole)
    text = summary.stdout
    expect("the text starts with the leak", text.startswith("LEAK"))
    expect("the text fits a screen", len(text.splitlines()) <= 25)
    expect("the leak on standard error as compilers print it",
           summary.stderr == f"{hole}:87:1: warning: {leak_text}\n")

    # The point file: the compiler's path in map units, a point every 8 units or closer.
    with open(points) as written:
        lines = written.read().splitlines()
    dots = [[float(n) for n in line.split()] for line in lines]
    expect("points: three numbers a line", all(len(d) == 3 for d in dots))
    expect("points: from the entity to the outside",
           dots and close(dots[0], leak["mapPath"][0]) and close(dots[-1], leak["mapPath"][-1]))
    expect("points: 8 units apart or closer",
           all(math.dist(a, b) <= 8.001 for a, b in zip(dots, dots[1:])))
    expect("points: every corner of the path",
           all(any(close(corner, d) for d in dots) for corner in leak["mapPath"]))

    # Sealed again, the level removes the stale file; a point file that cannot be written is a
    # warning (a folder stands in its way, whoever runs the test).
    shutil.copy(points, os.path.join(maps, "two_rooms.pts"))
    run(worldinfo, "--map", rooms)
    expect("sealed: the stale point file is removed",
           not os.path.exists(os.path.join(maps, "two_rooms.pts")))
    os.remove(points)
    os.makedirs(os.path.join(points, "kept"))
    blocked = json.loads(run(worldinfo, "--json", "--map", hole, code=WARNINGS))
    expect("blocked: a warning for the point file", blocked["messages"][1:] == [
        {"file": points, "line": 0, "column": 0, "severity": "warning",
         "text": "cannot write the point file (Is a directory)"}])
    expect("blocked: the folder is kept", os.path.isdir(os.path.join(points, "kept")))

    # Broken syntax: an error, exit code 1, in the document and on standard error.
    broken = os.path.join(maps, "broken.map")
    with open(broken, "w") as out:
        out.write('{\n"classname" "worldspawn"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n')
    failed = run_with_code(worldinfo, ERROR, "--json", "--map", broken)
    expect("broken: the error in the document", json.loads(failed.stdout)["messages"] == [
        {"file": broken, "line": 3, "column": 1, "severity": "error", "text": "unclosed brace"}])
    expect("broken: the error on standard error",
           failed.stderr == f"{broken}:3:1: error: unclosed brace\n")
    expect("missing: an error",
           run_with_code(worldinfo, ERROR, "--map", os.path.join(maps, "gone.map")).stderr ==
           os.path.join(maps, "gone.map") + ": error: cannot open the file (No such file or "
           "directory)\n")

    # Entity numbers beyond reason are warnings and read as absent: the document holds none.
    with open(rooms) as source:
        text = source.read()
    text = text.replace('"angle" "0"', '"angle" "1e39"')
    text = text.replace('"light" "200"', '"light" "nan"\n"wait" "1e300"')
    text += '{\n"classname" "light"\n"origin" "1e300 0 0"\n}\n'
    with tempfile.TemporaryDirectory() as folder:
        odd = os.path.join(folder, "odd numbers.map")
        with open(odd, "w") as out:
            out.write(text)
        result = run_with_code(worldinfo, WARNINGS, "--json", "--map", odd)
        document = strict_json(result.stdout)
        expect("odd numbers: the spawn faces east", document["spawn"]["yaw"] == 0)
        expect("odd numbers: one light, of the default value",
               [l["intensity"] for l in document["lights"]] == [300])
        summary = run_with_code(worldinfo, WARNINGS, "--map", odd)
        warnings = summary.stderr.splitlines()
        expect("odd numbers: the warnings", "4 messages" in summary.stdout and len(warnings) == 4
               and all(line.startswith(odd + ":" + prefix) for line, prefix in zip(warnings, [
                   '88:1: warning: info_player_start "angle": 1e39 is beyond',
                   '93:1: warning: light "light": nan is not a finite number',
                   '93:1: warning: light "wait": 1e300 is beyond',
                   '100:1: warning: light "origin": 1e300 is beyond the coordinate limit'])))
        expect("odd numbers: the warnings in the document",
               [(m["line"], m["severity"]) for m in document["messages"]] ==
               [(88, "warning"), (93, "warning"), (93, "warning"), (100, "warning")])
    # The room with a pillar, its only entity the start inside the pillar: the level is drawn and
    # the text says where the camera starts instead.
    with tempfile.TemporaryDirectory() as folder:
        pillar = os.path.join(folder, "pillar_start.map")
        with open(os.path.join(maps, "pillar_room.map")) as room, open(pillar, "w") as out:
            out.write(room.read() + '{\n"classname" "info_player_start"\n'
                      '"origin" "120 128 24"\n}\n')
        moved = json.loads(run(worldinfo, "--json", "--map", pillar, code=WARNINGS))
        expect("moved start: drawn", moved["polygonTotal"] > 0)
        expect("moved start: beside the pillar", moved["spawn"]["position"] == [12, 3, -16])
        expect("moved start: in an empty leaf",
               not leaf_at(moved, moved["spawn"]["position"])["solid"])
        expect("moved start: the warning",
               pillar + ":69:1: warning: this info_player_start is inside a solid; the camera "
               "starts at 96 128 24, in the nearest open leaf\n" ==
               run_with_code(worldinfo, WARNINGS, "--map", pillar).stderr)

    built_in = json.loads(run(worldinfo, "--json"))
    expect("built-in: node planes", built_in["nodes"][0]["plane"] == {"normal": [0, 0, -1],
                                                                      "distance": -40})
    expect("built-in: no solid leaf", not any(leaf["solid"] for leaf in built_in["leaves"]))
    expect("built-in: polygons per leaf",
           [len(leaf["polygons"]) for leaf in built_in["leaves"]] == [12, 5, 15, 12, 12, 14, 12])
    expect("built-in: textures", {p["texture"] for leaf in built_in["leaves"]
                                  for p in leaf["polygons"]} == {"floor", "roof", "wall", "tile"})
    expect("built-in: no leak, no entities, no messages",
           built_in["leak"] is None and built_in["entities"] == 0 and built_in["lights"] == [] and
           built_in["messages"] == [])
    expect("built-in: its map position is its world one",
           built_in["spawn"]["mapPosition"] == built_in["spawn"]["position"])

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
