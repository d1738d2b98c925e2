#!/usr/bin/env python3
"""Runs `worldinfo --map` on the compiler's test maps, as text and as JSON, and checks the added
fields of the built-in level's document."""
import json
import os
import subprocess
import sys
import tempfile


def run(worldinfo, *arguments):
    return subprocess.run([worldinfo, *arguments], check=True, capture_output=True,
                          text=True).stdout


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


def main(worldinfo, maps):
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append(what)

    rooms = os.path.join(maps, "two_rooms.map")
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
    expect("spawn", first["spawn"] == {"position": [8, 3, -16], "yaw": 0})
    expect("light", [(l["position"], l["intensity"]) for l in first["lights"]] ==
           [([50, 8, -16], 200)])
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
    leaking = json.loads(run(worldinfo, "--json", "--map", hole))
    expect("leak path", leaking["leak"] is not None and len(leaking["leak"]["path"]) >= 3)
    text = run(worldinfo, "--map", hole)
    expect("the text starts with the leak", text.startswith("LEAK"))
    expect("the text fits a screen", len(text.splitlines()) <= 25)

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
        result = subprocess.run([worldinfo, "--json", "--map", odd], check=True,
                                capture_output=True, text=True)
        document = strict_json(result.stdout)
        expect("odd numbers: the spawn faces east", document["spawn"]["yaw"] == 0)
        expect("odd numbers: one light, of the default value",
               [l["intensity"] for l in document["lights"]] == [300])
        summary = run(worldinfo, "--map", odd)
        expect("odd numbers: the warnings", "4 messages" in summary and all(
            warning in summary for warning in [
                'odd numbers.map:88:1: info_player_start "angle": 1e39 is beyond',
                'odd numbers.map:93:1: light "light": nan is not a finite number',
                'odd numbers.map:93:1: light "wait": 1e300 is beyond',
                'odd numbers.map:100:1: light "origin": 1e300 is beyond the coordinate limit']))
    # The room with a pillar, its only entity the start inside the pillar: the level is drawn and
    # the text says where the camera starts instead.
    with tempfile.TemporaryDirectory() as folder:
        pillar = os.path.join(folder, "pillar_start.map")
        with open(os.path.join(maps, "pillar_room.map")) as room, open(pillar, "w") as out:
            out.write(room.read() + '{\n"classname" "info_player_start"\n'
                      '"origin" "120 128 24"\n}\n')
        moved = json.loads(run(worldinfo, "--json", "--map", pillar))
        expect("moved start: drawn", moved["polygonTotal"] > 0)
        expect("moved start: beside the pillar", moved["spawn"]["position"] == [12, 3, -16])
        expect("moved start: in an empty leaf",
               not leaf_at(moved, moved["spawn"]["position"])["solid"])
        expect("moved start: the warning",
               pillar + ":69:1: this info_player_start is inside a solid; the camera starts at "
               "96 128 24, in the nearest open leaf" in run(worldinfo, "--map", pillar))

    built_in = json.loads(run(worldinfo, "--json"))
    expect("built-in: node planes", built_in["nodes"][0]["plane"] == {"normal": [0, 0, -1],
                                                                      "distance": -40})
    expect("built-in: no solid leaf", not any(leaf["solid"] for leaf in built_in["leaves"]))
    expect("built-in: polygons per leaf",
           [len(leaf["polygons"]) for leaf in built_in["leaves"]] == [12, 5, 15, 12, 12, 14, 12])
    expect("built-in: textures", {p["texture"] for leaf in built_in["leaves"]
                                  for p in leaf["polygons"]} == {"floor", "roof", "wall", "tile"})
    expect("built-in: no leak, no entities",
           built_in["leak"] is None and built_in["entities"] == 0 and built_in["lights"] == [])

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
