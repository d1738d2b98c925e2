#!/usr/bin/env python3
"""Makes the README's pictures of the demo with sandrel-headless, at 1280 x 720.

    python3 docs/make-pictures.py [BUILD_DIR [PICTURE...]]

BUILD_DIR (default: build) holds sandrel-headless and the assets in run-assets/
(cmake --build build --target sandrel-headless sandrel_assets sandrel_run_files gunshot_wav).
The script writes the headless scripts into docs/scripts/ (they can be run by hand in the run
directory, with the level files they name copied there), runs each in a fresh copy of the assets,
and writes into docs/:

- room-a.png, corridor.png, room-d.png: three poses of the lit level;
- shots.png: room A's far wall after a burst of shots, burn marks and bullet holes, the sparks,
  and the muzzle flash of the last shot;
- level-start.png, level-passage.png: two poses of the shared level e3m4.map (skipped when
  ../shared/levels is absent), level-pillar.png: the test map lit_pillar.map;
- lq-e2m2.png, lq-dm5.png, e3m4-textured.png: LibreQuake's lq_e2m2 and lqdm5 and e3m4.map with
  the textures of LibreQuake's archives (../shared/levels/lq, skipped when absent),
  lq-e1m1-sun.png and lq-e1m1-sun-lighting.png: lq_e1m1's sunlit court in the normal view and in
  the lighting view, and
  lq-reference.png: lq_e1m1's start in the textures view beside the mature engine's picture of
  the same pose (../shared/levels/lq/reference);
- spline-ride.png: eight frames of the camera riding default.spn, one every 7.5 seconds of its
  60-second loop, as one contact sheet (ImageMagick's montage).

Every script runs on the virtual clock, 20 ms a frame, and the program sees a fixed time of day
(faketime), which seeds its random numbers: the pictures come out the same, byte for byte, on every
run. Naming pictures (room-a, corridor, room-d, shots,
spline-ride, level-start, level-passage, level-pillar, lq-e2m2, lq-dm5, lq-e1m1-sun,
lq-e1m1-sun-lighting, e3m4-textured, lq-reference) makes only those.
"""

import os
import shutil
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 1280, 720
CENTRE_X, CENTRE_Y = WIDTH // 2, HEIGHT // 2
FRAME_MS = 20
# From frame 12 on every frame lasts the full 20 ms (the frame time is the mean of the last ten).
SETTLED = 12
# Step size 90 (digit 9): 1.8 units a frame.
UNITS_PER_FRAME = 90 * FRAME_MS / 1000
# The mouse a pixels off the centre turns 10 a degrees a second: 0.2 a degrees a frame.
DEGREES_PER_PIXEL_FRAME = 10 * FRAME_MS / 1000

# The time of day the program sees.
FIXED_TIME = "2026-01-01 12:00:00"

DOCS = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(DOCS)
# The shared level (BSD licence) beside the checkout, and a small map of the tests.
E3M4 = os.path.join(os.path.dirname(REPOSITORY), "shared", "levels", "e3m4.map")
LIT_PILLAR = os.path.join(REPOSITORY, "tests", "level", "maps", "lit_pillar.map")
# LibreQuake's levels, archives and reference pictures (BSD licence), beside the checkout.
LQ = os.path.join(os.path.dirname(REPOSITORY), "shared", "levels", "lq")
LQ_MAPS = os.path.join(LQ, "lq1", "maps")
LQ_WADS = os.path.join(LQ, "texture-wads")
LQ_REFERENCE = os.path.join(LQ, "reference")


class Script:
    """A headless script laid out along a route: each call takes the frames it needs."""

    def __init__(self, title, settings=()):
        self.title = title
        self.settings = list(settings)
        self.events = {}
        self.frame = SETTLED
        self.at(1, "key down 9")
        if any(setting.startswith("map ") for setting in settings):
            # A level file's load messages (archives the level names that are not here) are
            # drawn over the view until F1 hides them.
            self.at(1, "key down F1")
            self.at(2, "key up F1")

    def at(self, frame, line):
        self.events.setdefault(frame, []).append(line)

    def wait(self, frames):
        self.frame += frames

    def move(self, key, units):
        """Holds a movement key for as many whole frames as the distance takes."""
        frames = round(units / UNITS_PER_FRAME)
        self.at(self.frame, f"key down {key}")
        self.at(self.frame + frames, f"key up {key}")
        self.frame += frames + 1

    def turn(self, yaw=0.0, pitch=0.0, frames=1):
        """Turns right by yaw and down by pitch degrees over the frames."""
        dx = round(yaw / frames / DEGREES_PER_PIXEL_FRAME)
        dy = round(pitch / frames / DEGREES_PER_PIXEL_FRAME)
        for f in range(self.frame, self.frame + frames):
            self.at(f, f"mouse {CENTRE_X + dx} {CENTRE_Y + dy}")
        self.frame += frames + 1

    def press(self, key):
        self.at(self.frame, f"key down {key}")
        self.at(self.frame + 1, f"key up {key}")
        self.frame += 2

    def screenshot(self, name, frame=None):
        self.at(self.frame if frame is None else frame, f"screenshot {name}")

    def text(self):
        lines = [f"# {self.title}",
                 "# Made by docs/make-pictures.py; run it from a copy of the run directory.",
                 f"window {WIDTH} {HEIGHT}", f"clock {FRAME_MS}", *self.settings, "device 0",
                 "startdlg ok"]
        for frame in sorted(self.events):
            lines.append(f"frame {frame}")
            lines.extend(f"  {line}" for line in self.events[frame])
        last = max(self.events)
        lines += [f"frame {last + 1}", "  key down ESCAPE", ""]
        return "\n".join(lines)


def room_a():
    """Room A from its south-west corner, looking north-east past the fountain and the two
    bouncing fountains to the doorway into the corridor, under the pitched roof."""
    s = Script("Room A from its south-west corner")
    s.move("LEFT", 70)
    s.move("UP", 50)
    s.turn(yaw=112, frames=3)
    s.turn(pitch=-4)
    s.wait(30)
    s.screenshot("room-a.png")
    return s


def corridor():
    """The corridor under its roof from the doorway of room A, looking east, where the cyan
    light at its far end lights the walls, the floor and the roof tiles."""
    s = Script("The corridor from the doorway of room A")
    s.move("RIGHT", 26)
    s.move("DOWN", 30)
    s.move("PRIOR", 6)
    s.turn(yaw=68, frames=3)
    s.turn(pitch=2)
    s.wait(5)
    s.screenshot("corridor.png")
    return s


def room_d():
    """Room D from its south-east corner, by the end of the passage, looking north-west across
    the floor under the white lamp in the middle of the room."""
    s = Script("Room D from its south-east corner")
    s.move("RIGHT", 110)
    s.move("DOWN", 88)
    s.move("RIGHT", 38)
    s.turn(yaw=-129, frames=3)
    s.turn(pitch=-3)
    s.wait(5)
    s.screenshot("room-d.png")
    return s


def shots():
    """Room A's far wall, west of the fountains, after a burst of shots fired while the aim
    wanders: burn marks, then (after T) bullet holes, the sparks, the impact flash of one shot and
    the muzzle flash of the next."""
    s = Script("A burst of shots at room A's far wall")
    s.move("LEFT", 40)
    s.move("UP", 28)
    s.turn(yaw=-12, pitch=-5)
    sweeps = [(6, 0), (6, 0), (6, 0), (6, 0), (0, 4), (-6, 0), (-6, 0), (-6, 0), (-6, 0), (0, 4),
              (6, 0), (6, 0), (6, 0), (6, 0), (-12, -6)]
    s.at(s.frame, "key down F")
    for i, (yaw, pitch) in enumerate(sweeps):
        if i == 5:
            s.at(s.frame, "key down T")
            s.at(s.frame + 1, "key up T")
        s.wait(5)
        s.turn(yaw=yaw, pitch=pitch)
    # F is still held for six more frames (120 ms): one of them draws the last shot's muzzle
    # flash; each gets a picture and a dump, and the one with the flash is kept.
    last = s.frame + 6
    s.at(last, "key up F")
    for f in range(s.frame, last):
        s.at(f, "dump")
        s.at(f, f"screenshot shots-{f}.png")
    frames = list(range(s.frame, last))
    s.frame = last + 1
    return s, frames


def spline_ride(times):
    """The spline camera (M) on default.spn: one picture at each of the given seconds after
    start-up."""
    s = Script("The spline ride over default.spn")
    s.press("M")
    for i, seconds in enumerate(times):
        s.screenshot(f"ride-{i}.png", frame=round(seconds * 1000 / FRAME_MS))
    s.frame = max(s.events) + 1
    return s


def e3m4_start():
    """e3m4.map from its player start: the first corridor, lit by its own lights."""
    s = Script("e3m4.map from its start", ["map e3m4.map"])
    s.wait(5)
    s.screenshot("level-start.png")
    return s


def e3m4_passage():
    """e3m4.map a few steps from the start, looking left down a passage into a lit room: the
    shadows of the walls fall across the floor."""
    s = Script("A passage of e3m4.map", ["map e3m4.map"])
    s.move("UP", 270)
    s.turn(yaw=-90, frames=3)
    s.wait(5)
    s.screenshot("level-passage.png")
    return s


def lit_pillar():
    """The test map lit_pillar.map: the pillar between the white light and the east wall leaves
    its shadow on the wall."""
    s = Script("The pillar's shadow in lit_pillar.map", ["map lit_pillar.map"])
    s.wait(5)
    s.screenshot("level-pillar.png")
    return s


def textured(title, level, pose, picture, view="normal"):
    """A level file with LibreQuake's archives, from a pose (map x y z yaw pitch) on."""
    s = Script(title, [f"map {level}", "textures texture-wads"])
    if pose:
        s.at(2, f"pose {pose}")
    s.at(2, f"view {view}")
    s.wait(5)
    s.screenshot(picture)
    return s


def lq_e2m2():
    """lq_e2m2's first hall, seen from above its entrance: the stone of LibreQuake's archives
    under the level's own lights."""
    return textured("lq_e2m2 from above", "lq_e2m2.map",
                    "64.0 -48.0 376.0 270.0 -21.0", "lq-e2m2.png")


def lq_dm5():
    """lqdm5 from a ledge over one of its courts, slime below and the sky above."""
    return textured("lqdm5 over a court", "lqdm5.map",
                    "840.0 712.0 488.0 340.0 -20.0", "lq-dm5.png")


def lq_e1m1_sun(view):
    """lq_e1m1's court under the sky (the pose view4 of the reference), lit by its sun, its sky
    dome, one bounce and occlusion: the normal view, or the lightmaps alone on white."""
    picture = "lq-e1m1-sun.png" if view == "normal" else f"lq-e1m1-sun-{view}.png"
    return textured(f"lq_e1m1 in the sun ({view})", "lq_e1m1.map",
                    "-165.0 296.0 615.0 329.0 -23.0", picture, view=view)


def e3m4_textured():
    """e3m4.map from its player start with the textures its "wad" key names."""
    return textured("e3m4.map with its textures", "e3m4.map", None, "e3m4-textured.png")


def lq_reference():
    """lq_e1m1's start in the textures view, for the picture beside the reference."""
    return textured("lq_e1m1's start in the textures view", "lq_e1m1.map",
                    "968.0 1456.0 110.0 80.0 0.0", "lq-e1m1-start.png", view="textures")


def run(build, script, name, work):
    path = os.path.join(DOCS, "scripts", name + ".script")
    with open(path, "w") as out:
        out.write(script.text())
    # The program seeds its particles' random numbers with the time of day: a time that stands
    # still (libfaketime) makes the same particles on every run, and so the same pictures.
    environment = dict(os.environ, FAKETIME_DONT_FAKE_MONOTONIC="1")
    command = ["faketime", "-f", FIXED_TIME, os.path.join(build, "sandrel-headless"), path]
    result = subprocess.run(command, cwd=work, capture_output=True, text=True, env=environment)
    if result.returncode != 0 or "message-box" in result.stdout:
        sys.exit(f"{name}: exit code {result.returncode}\n{result.stdout}{result.stderr}")
    return result.stdout


# ImageMagick's PNG options for the pictures in the repository: the best compression, and none of
# the chunks that hold the time of writing, so that the same pixels give the same bytes.
PNG_OPTIONS = ["-define", "png:compression-level=9", "-define", "png:exclude-chunks=date,time"]


def compressed(source, target):
    """The pictures that go into the repository, compressed as hard as PNG allows."""
    subprocess.run(["convert", source, *PNG_OPTIONS, target], check=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                            os.path.join(REPOSITORY, "build"))
    wanted = set(sys.argv[2:]) or {"room-a", "corridor", "room-d", "shots", "spline-ride",
                                    "level-start", "level-passage", "level-pillar", "lq-e2m2",
                                    "lq-dm5", "lq-e1m1-sun", "lq-e1m1-sun-lighting",
                                    "e3m4-textured", "lq-reference"}
    run_directory = os.path.join(build, "run-assets")
    os.makedirs(os.path.join(DOCS, "scripts"), exist_ok=True)
    with tempfile.TemporaryDirectory() as temporary:
        work = os.path.join(temporary, "run")
        shutil.copytree(run_directory, work)

        for name, make in (("room-a", room_a), ("corridor", corridor), ("room-d", room_d)):
            if name in wanted:
                run(build, make(), name, work)
                compressed(os.path.join(work, name + ".png"), os.path.join(DOCS, name + ".png"))

        # The level scripts name their map files in the run directory.
        shutil.copy(LIT_PILLAR, work)
        levels = [("level-pillar", lit_pillar)]
        if os.path.exists(E3M4):
            shutil.copy(E3M4, work)
            levels += [("level-start", e3m4_start), ("level-passage", e3m4_passage)]
        else:
            print(f"make-pictures: {E3M4} is absent: the pictures of e3m4.map are left as they are")
        for name, make in levels:
            if name in wanted:
                run(build, make(), name, work)
                compressed(os.path.join(work, name + ".png"), os.path.join(DOCS, name + ".png"))

        if os.path.isdir(LQ_WADS):
            # The textured scripts name the maps and the archives' folder in the run directory.
            for level in ("lq_e1m1.map", "lq_e2m2.map", "lqdm5.map"):
                shutil.copy(os.path.join(LQ_MAPS, level), work)
            shutil.copytree(LQ_WADS, os.path.join(work, "texture-wads"))
            textured_levels = [("lq-e2m2", lq_e2m2), ("lq-dm5", lq_dm5),
                               ("lq-e1m1-sun", lambda: lq_e1m1_sun("normal")),
                               ("lq-e1m1-sun-lighting", lambda: lq_e1m1_sun("lighting"))]
            if os.path.exists(E3M4):
                textured_levels.append(("e3m4-textured", e3m4_textured))
            for name, make in textured_levels:
                if name in wanted:
                    run(build, make(), name, work)
                    compressed(os.path.join(work, name + ".png"), os.path.join(DOCS, name + ".png"))
            if "lq-reference" in wanted:
                run(build, lq_reference(), "lq-reference", work)
                # Both at the reference's 640 x 360, side by side.
                subprocess.run(["montage", "-font", "DejaVu-Sans", "-pointsize", "20",
                                "-background", "#202020", "-fill", "#e0e0e0",
                                "-label", "sandrel, textures view",
                                os.path.join(work, "lq-e1m1-start.png"),
                                "-label", "a mature Quake engine, textures alone",
                                os.path.join(LQ_REFERENCE, "lq_e1m1-start-textures.png"),
                                "-tile", "2x1", "-geometry", "640x360+6+6", "-depth", "8",
                                *PNG_OPTIONS, os.path.join(DOCS, "lq-reference.png")],
                               check=True)
        else:
            print(f"make-pictures: {LQ_WADS} is absent: the textured pictures are left as they are")

        if "shots" in wanted:
            script, frames = shots()
            output = run(build, script, "shots", work)
            flashed = [frame for frame in frames
                       if f'{{"frame":{frame},' in output and any(
                           line.startswith(f'{{"frame":{frame},') and '"muzzleFlash":true' in line
                           for line in output.splitlines())]
            if not flashed:
                sys.exit("shots: no muzzle flash in the last frames")
            compressed(os.path.join(work, f"shots-{flashed[-1]}.png"),
                       os.path.join(DOCS, "shots.png"))

        if "spline-ride" in wanted:
            # default.spn runs from 4 s after start-up for 60 s; one picture every 7.5 s of it.
            times = [4 + 7.5 * i + 3 for i in range(8)]
            run(build, spline_ride(times), "spline-ride", work)
            tiles = []
            for i, seconds in enumerate(times):
                tiles += ["-label", f"{seconds - 4:.1f} s into the loop",
                          os.path.join(work, f"ride-{i}.png")]
            subprocess.run(["montage", "-font", "DejaVu-Sans", "-pointsize", "20",
                            "-background", "#202020", "-fill", "#e0e0e0", *tiles,
                            "-tile", "4x2", "-geometry", "640x360+6+6",
                            "-depth", "8", *PNG_OPTIONS,
                            os.path.join(DOCS, "spline-ride.png")], check=True)


if __name__ == "__main__":
    main()
