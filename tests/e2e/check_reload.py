#!/usr/bin/env python3
"""Edits a level file while sandrel-headless plays it, as an editor saving would: in place, by
writing another file and renaming it over the level, and in two quick writes; each save shows
the new geometry (the dump's polygon count) in a new version with the camera where it was, and
so does a new picture of a loose image the level's pillars are drawn with. A broken save keeps the old version on screen and prints its messages; the fixed save after it
loads, and a pillar saved round the camera moves the camera into open space. F5 then builds the
same level once more. The level lives in a temporary folder with copies of the run folder's
files.

  check_reload.py SANDREL_HEADLESS WORLDINFO RUN_DIR
"""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "level"))
from check_worldinfo_map import leaf_at  # noqa: E402

# The camera's eye, in map units, in the middle of the room's south half, looking north.
EYE = (256, 96, 64)
WAIT_SECONDS = 60


def box(x0, y0, z0, x1, y1, z1, texture):
    planes = [
        ((x0, y0, z0), (x0, y0 + 64, z0), (x0, y0, z0 + 64)),
        ((x1, y1, z0), (x1, y1, z0 + 64), (x1, y1 + 64, z0)),
        ((x0, y0, z0), (x0, y0, z0 + 64), (x0 + 64, y0, z0)),
        ((x1, y1, z0), (x1 + 64, y1, z0), (x1, y1, z0 + 64)),
        ((x0, y0, z0), (x0 + 64, y0, z0), (x0, y0 + 64, z0)),
        ((x1, y1, z1), (x1, y1 + 64, z1), (x1 + 64, y1, z1)),
    ]
    lines = ["{"]
    for plane in planes:
        points = " ".join("( %d %d %d )" % point for point in plane)
        lines.append(f"{points} {texture} 0 0 0 1 1")
    lines.append("}")
    return "\n".join(lines)


def room(pillars, around_eye=False):
    """A sealed room 512 square and 128 high with pillars standing along its north side."""
    brushes = [
        box(-16, -16, -16, 528, 528, 0, "floor"),
        box(-16, -16, 128, 528, 528, 144, "ceiling"),
        box(-16, -16, 0, 0, 528, 128, "wall"),
        box(512, -16, 0, 528, 528, 128, "wall"),
        box(0, -16, 0, 512, 0, 128, "wall"),
        box(0, 512, 0, 512, 528, 128, "wall"),
    ]
    for i in range(pillars):
        x = 48 + 96 * i
        brushes.append(box(x, 384, 0, x + 32, 416, 128, "pillar"))
    if around_eye:
        x, y, z = EYE
        brushes.append(box(x - 24, y - 24, 0, x + 24, y + 24, 128, "pillar"))
    return ('{\n"classname" "worldspawn"\n' + "\n".join(brushes) + "\n}\n"
            '{\n"classname" "info_player_start"\n"origin" "256 64 24"\n"angle" "90"\n}\n')


def tga(red, green, blue, size=8):
    """An uncompressed 24-bit TGA of one colour."""
    header = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, size, 0, size, 0, 24, 0])
    return header + bytes([blue, green, red]) * (size * size)


BROKEN = '{\n"classname" "worldspawn"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n'


def main(headless, worldinfo, run_dir):
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append(what)
        return ok

    with tempfile.TemporaryDirectory(prefix="sandrel-reload-") as scratch:
        for name in os.listdir(run_dir):
            path = os.path.join(run_dir, name)
            if os.path.isfile(path):
                shutil.copy(path, scratch)
        os.mkdir(os.path.join(scratch, "level"))
        level = os.path.join(scratch, "level", "room.map")
        with open(level, "w") as out:
            out.write(room(0))
        os.mkdir(os.path.join(scratch, "level", "textures"))
        image = os.path.join(scratch, "level", "textures", "pillar.tga")
        with open(image, "wb") as out:
            out.write(tga(200, 40, 40))

        def save_image(_):
            with open(image, "wb") as out:
                out.write(tga(40, 200, 40, size=16))

        def save_in_place(text):
            with open(level, "w") as out:
                out.write(text)

        def save_by_rename(text):
            temporary = level + ".tmp"
            with open(temporary, "w") as out:
                out.write(text)
            os.replace(temporary, level)

        def save_twice(text):
            # An editor that writes the file in two steps: half of it, then all of it.
            with open(level, "w") as out:
                out.write(text[: len(text) // 2])
                out.flush()
                os.fsync(out.fileno())
            with open(level, "w") as out:
                out.write(text)

        # (what, how it is saved, the text, whether it loads, whether the geometry changes)
        saves = [
            ("in place", save_in_place, room(1), True, True),
            ("by rename", save_by_rename, room(2), True, True),
            ("in two writes", save_twice, room(3), True, True),
            ("the pillars' image", save_image, None, True, False),
            ("broken", save_in_place, BROKEN, False, False),
            ("fixed", save_by_rename, room(4), True, True),
            ("round the camera", save_in_place, room(4, around_eye=True), True, True),
        ]
        script = os.path.join(scratch, "reload.script")
        with open(script, "w") as out:
            out.write("window 160 120\nclock 20\nmap level/room.map\n")
            for frame in range(1, len(saves) + 2):
                out.write(f"frame {frame}\n")
                if frame == 1:
                    out.write("pose %d %d %d 90 0\n" % EYE)
                out.write("dump\n")
                if frame <= len(saves):
                    out.write(f"wait-reload {WAIT_SECONDS}\n")
            # The key is read after the frame's wait: the next frame waits for its build.
            key_frame = len(saves) + 1
            out.write(f"key down F5\nframe {key_frame + 1}\nkey up F5\n"
                      f"wait-reload {WAIT_SECONDS}\nframe {key_frame + 2}\ndump\n")

        program = subprocess.Popen([headless, script], cwd=scratch, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        errors = []
        reader = threading.Thread(target=lambda: errors.extend(program.stderr), daemon=True)
        reader.start()
        lines = queue.Queue()

        def read_lines():
            for line in program.stdout:
                lines.put(line)
            lines.put(None)

        threading.Thread(target=read_lines, daemon=True).start()
        dumps = []
        waits = []
        watching = []
        timings = []
        while True:
            try:
                line = lines.get(timeout=WAIT_SECONDS * 2)
            except queue.Empty:
                program.kill()
                expect("the run went on", False)
                break
            if line is None:
                break
            if line.startswith("watching: "):
                watching.append(line.strip())
            elif line.startswith("wait-reload: "):
                waits.append(line.strip())
            elif line.startswith("reload: version "):
                timings.append(line.strip())
            elif line.startswith("{"):
                dumps.append(json.loads(line))
                # The save of this step comes after the frame's dump, before its wait.
                if len(dumps) <= len(saves):
                    saves[len(dumps) - 1][1](saves[len(dumps) - 1][2])
        program.wait()
        reader.join()
        expect(f"the run ends cleanly (code {program.returncode}: {''.join(errors)[-800:]})",
               program.returncode == 0)
        expect(f"the watch starts on the level: {watching}",
               watching == ["watching: level/room.map"])
        if not expect(f"a dump per frame ({len(dumps)})", len(dumps) == len(saves) + 2):
            for failure in failures:
                print(failure)
            return 1
        expect(f"version 1 at the start ({dumps[0].get('levelVersion')})",
               dumps[0].get("levelVersion") == 1)
        version = 1
        for i, (what, _, text, loads, geometry) in enumerate(saves):
            before, after = dumps[i], dumps[i + 1]
            wait = waits[i] if i < len(waits) else "(none)"
            if loads:
                version += 1
                expect(f"{what}: loaded, version {version}: {wait}",
                       wait == f"wait-reload: frame {i + 1}: version {version} loaded")
                expect(f"{what}: version {after['levelVersion']}, not {version}",
                       after["levelVersion"] == version)
                expect(f"{what}: the polygons change or stay ({before['polygons']} before, "
                       f"{after['polygons']} after)",
                       (after["polygons"] != before["polygons"]) == geometry)
            else:
                expect(f"{what}: failed, version {version} stays: {wait}",
                       wait == f"wait-reload: frame {i + 1}: the reload failed, version "
                       f"{version} stays")
                expect(f"{what}: the old level stays", after["levelVersion"] == version and
                       after["polygons"] == before["polygons"])
                expect(f"{what}: its messages on standard error",
                       any("room.map" in line for line in errors))
            if i + 1 < len(saves):
                expect(f"{what}: the camera stays ({before['position']} -> {after['position']})",
                       after["position"] == before["position"])
        moved = dumps[len(saves)]["position"]
        expect(f"the camera leaves the pillar saved round it ({dumps[len(saves) - 1]['position']}"
               f" -> {moved})", moved != dumps[len(saves) - 1]["position"])
        version += 1
        key_wait = waits[len(saves)] if len(waits) > len(saves) else "(none)"
        expect(f"F5 builds the level again: {key_wait}",
               key_wait == f"wait-reload: frame {len(saves) + 2}: version {version} loaded")
        expect("F5's version has the same polygons and camera",
               dumps[-1]["levelVersion"] == version and
               dumps[-1]["polygons"] == dumps[-2]["polygons"] and
               dumps[-1]["position"] == dumps[-2]["position"])
        expect(f"a timing line per version loaded: {timings}",
               len(timings) == version - 1 and " from F5 " in timings[-1] and
               all(" from the save " in line for line in timings[:-1]))
        document = json.loads(subprocess.run([worldinfo, "--json", "--map", level], check=True,
                                             capture_output=True, text=True).stdout)
        expect(f"the moved camera is in an empty leaf ({moved})",
               not leaf_at(document, moved)["solid"])

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
