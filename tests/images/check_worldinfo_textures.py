#!/usr/bin/env python3
"""Runs `worldinfo --json --map` on a room whose textures come from an archive the level names, a
loose image and a texture folder, and checks the source the document gives each name."""
import json
import os
import struct
import subprocess
import sys
import tempfile


def wad2(names):
    """A WAD2 archive of 8 x 8 textures of those names (mip levels of a quarter size each)."""
    lumps = []
    for name in names:
        header = name.encode().ljust(16, b"\0") + struct.pack("<6I", 8, 8, 40, 104, 120, 124)
        lumps.append(header + bytes(64 + 16 + 4 + 1))
    body = b""
    directory = b""
    offset = 12
    for name, lump in zip(names, lumps):
        directory += struct.pack("<3I4B", offset, len(lump), len(lump), 0x44, 0, 0, 0)
        directory += name.encode().ljust(16, b"\0")
        body += lump
        offset += len(lump)
    return b"WAD2" + struct.pack("<2I", len(names), offset) + body + directory


def main():
    worldinfo, room = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        maps = os.path.join(work, "game", "maps")
        loose = os.path.join(maps, "textures")
        folder = os.path.join(work, "more")
        for path in (loose, folder):
            os.makedirs(path)
        with open(room) as source:
            text = source.read()
        # The editor's path of the archive does not resolve: it is found by its name beside the
        # level; the second archive is nowhere.
        text = text.replace('"classname" "worldspawn"',
                            '"classname" "worldspawn"\n"wad" "../../wads/room.wad;gone.wad"', 1)
        level = os.path.join(maps, "room.map")
        with open(level, "w") as out:
            out.write(text)
        with open(os.path.join(maps, "room.wad"), "wb") as out:
            out.write(wad2(["wall", "skip"]))
        with open(os.path.join(folder, "other.wad"), "wb") as out:
            out.write(wad2(["ceiling"]))
        # One opaque pixel: the loose image of the ceiling overrides the texture folder's archive.
        with open(os.path.join(loose, "Ceiling.tga"), "wb") as out:
            out.write(bytes([0, 0, 2] + [0] * 9 + [1, 0, 1, 0, 24, 0, 1, 2, 3]))
        document = json.loads(subprocess.run(
            [worldinfo, "--json", "--map", level, "--textures", folder], check=True,
            capture_output=True, text=True).stdout)
        sources = {t["name"]: t["source"] for t in document["textures"]}
        # skip is in the archive, but nothing of it is drawn.
        expected = {"skip": "built-in", "ceiling": "image:Ceiling.tga", "wall": "wad:room.wad"}
        if sources != expected:
            print(f"textures {sources}, expected {expected}")
            return 1
        os.remove(os.path.join(loose, "Ceiling.tga"))
        document = json.loads(subprocess.run(
            [worldinfo, "--json", "--map", level, "--textures", folder], check=True,
            capture_output=True, text=True).stdout)
        ceiling = [t["source"] for t in document["textures"] if t["name"] == "ceiling"]
        if ceiling != ["wad:other.wad"]:
            print(f"ceiling without its image: {ceiling}")
            return 1
    print("worldinfo textures: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
