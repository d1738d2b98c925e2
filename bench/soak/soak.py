#!/usr/bin/env python3
"""The soak run: sandrel-headless for a long session of continuous fire into changing walls from a
moving camera, with its resident memory and its counts watched.

The route is one tour, repeated until the run has its frames. F is held from the first frame to
the last, so a shot leaves every 100 ms while a bullet slot is free. One tour (at the default
20 ms a frame):

- at the origin in room A: the camera turns round once to the right with the mouse and once to
  the left looking a little down, so the shots go into every wall of room A and down corridor B;
- the journey east: looking south, backwards and to the right at once, the walls slide the camera
  along corridor B, into passage C and on into room D (the bullets hit the corridor's south wall
  at ever new places);
- room D: round once to the left and once to the right looking a little up;
- the spline camera rides the default tour through the level, still firing;
- back at the origin, slow bullets (S) for a stretch, so that all 50 bullets are in flight at
  once, while the camera turns to the right; the decal kind (T) changes every tour.

The runner prints a state dump every --interval frames; at each one the wrapper reads the
program's VmRSS from /proc/<pid>/status. It prints a line every --report frames and a summary at
the end, and fails (exit code 1) when the memory after --warm-up frames (a run that leaves no
memory sample after the warm-up is refused) grows by more than
--tolerance kB or shrinks back below it, or when a count passes its bound (50 bullets, 100 decals
in a leaf).

The warm-up is long because the heap takes a while to reach its high-water mark: Mesa's drawing
allocates and frees about a hundred 64 kB blocks a frame in between the engine's small, longer
lived decals and particles, so the heap's top grows in steps until every pattern of the tour has
come by. The number of live allocations stays level all the while: --count-allocations preloads
live_allocations.c (built with the system's C compiler) and prints it with every report line.

usage: bench/soak/soak.py [--program build-release/sandrel-headless] [--frames 200000] ...
(the assets are copied from the run-assets/ folder next to the program unless --run-dir
names one).
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The script builder the timedemo's routes are written with.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "timedemo"))
from route_script import RouteScript

BULLET_COUNT = 50
MAX_DECALS_PER_LEAF = 100
# Frames the run goes on after its last dump.
TAIL_FRAMES = 50


class Route(RouteScript):
    """The soak's tour, repeated, for a window of the given size."""

    def press(self, key, frame):
        """The key held for one frame."""
        self.hold(key, frame, frame + 1)

    def reset_camera(self, frame):
        """Space: back at the origin looking along -z. Returns the first frame after it."""
        self.hold("SPACE", frame, frame + 2)
        return frame + 3

    def tour(self, first, frame_seconds):
        """One tour from frame first; returns the frame after it."""
        # Pixels off the centre that turn the camera a full circle in the given frames: the
        # mouse turns at 10 degrees per second for each pixel.
        def circle_pixels(frames):
            return max(1, round(360.0 / (10.0 * frame_seconds * frames)))

        frame = self.reset_camera(first)
        # Room A: round to the right, then round to the left looking a little down.
        circle = 600
        frame = self.turn(frame, circle, circle_pixels(circle), 0)
        frame = self.turn(frame, 5, 0, 4)
        frame = self.turn(frame, circle, -circle_pixels(circle), 0)
        frame = self.reset_camera(frame)
        # The journey to room D at step size 60, looking south.
        self.press("6", frame)
        journey = 300
        self.hold("DOWN", frame + 2, frame + 2 + journey)
        self.hold("RIGHT", frame + 2, frame + 2 + journey)
        frame += journey + 4
        self.press("3", frame)
        # Room D: round to the left, then to the right looking a little up.
        frame = self.turn(frame + 2, circle, -circle_pixels(circle), 0)
        frame = self.turn(frame, 5, 0, -4)
        frame = self.turn(frame, circle, circle_pixels(circle), 0)
        # The spline ride.
        self.press("M", frame)
        ride = 1500
        frame += ride
        self.press("M", frame)
        frame = self.reset_camera(frame + 2)
        # Slow bullets at the origin while the camera turns to the right.
        self.press("S", frame)
        slow = 900
        frame = self.turn(frame + 2, slow, circle_pixels(slow * 2), 0)
        self.press("S", frame)
        # Every tour lays the other kind of decal.
        self.press("T", frame + 2)
        return frame + 4

    def write(self, path, args):
        frame_seconds = args.clock / 1000.0
        frame = 2
        tours = 0
        while frame < args.frames:
            frame = self.tour(frame, frame_seconds)
            tours += 1
        self.at(1, "key down F")
        for dump_frame in range(args.interval, args.frames + 1, args.interval):
            self.at(dump_frame, "dump")
        with open(path, "w") as script:
            script.write(f"window {args.width} {args.height}\nclock {args.clock}\n")
            # A few frames past the last dump, so that the last samples are taken while the
            # program still runs rather than in its shutdown.
            script.write(f"frames {args.frames + TAIL_FRAMES}\ndevice 0\nstartdlg ok\n")
            self.write_frames(script, args.frames)
        return tours


def resident_kb(pid):
    """The process's resident memory in kB; None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class AllocationCounter:
    """The live allocations of the program, from live_allocations.c preloaded into it."""

    def __init__(self, work):
        self.library = os.path.join(work, "live_allocations.so")
        self.report = os.path.join(work, "allocations.txt")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "live_allocations.c")
        compiler = os.environ.get("CC", "cc")
        subprocess.run([compiler, "-O2", "-shared", "-fPIC", "-o", self.library, source],
                       check=True)
        self.lines = 0
        self.samples = []  # (frame, allocations, bytes)

    def environment(self):
        return dict(os.environ, LD_PRELOAD=self.library, SOAK_ALLOCATIONS_FILE=self.report)

    def sample(self, pid, frame):
        """Asks the program for its count and waits up to a second for the answer."""
        try:
            os.kill(pid, signal.SIGUSR1)
        except OSError:
            return None
        for _ in range(100):
            if os.path.exists(self.report):
                with open(self.report) as report:
                    lines = report.read().splitlines()
                if len(lines) > self.lines:
                    self.lines = len(lines)
                    count, size = (int(field) for field in lines[-1].split())
                    self.samples.append((frame, count, size))
                    return count, size
            time.sleep(0.01)
        return None


class Watch:
    """What the dumps and the memory samples showed."""

    def __init__(self, warm_up):
        self.warm_up = warm_up
        self.samples = []  # (frame, rss kB)
        self.peak_bullets = 0
        self.peak_systems = 0
        self.peak_particles = 0
        self.peak_leaf_decals = 0
        self.peak_total_decals = 0
        self.peak_leaf_id = 0
        self.leaves_seen = set()
        self.problems = []

    def take(self, dump, rss):
        frame = dump["frame"]
        if rss is not None:
            self.samples.append((frame, rss))
        bullets = dump["activeBullets"]
        decals = dump["decals"]
        systems = dump["particleSystems"]
        self.leaves_seen.add(dump["leaf"])
        self.peak_bullets = max(self.peak_bullets, bullets)
        self.peak_systems = max(self.peak_systems, systems)
        self.peak_particles = max(self.peak_particles, sum(dump["liveParticles"]))
        if decals and max(decals) > self.peak_leaf_decals:
            self.peak_leaf_decals = max(decals)
            self.peak_leaf_id = decals.index(self.peak_leaf_decals) + 1
        self.peak_total_decals = max(self.peak_total_decals, sum(decals))
        if bullets > BULLET_COUNT:
            self.problems.append(f"frame {frame}: {bullets} bullets in flight")
        for leaf, count in enumerate(decals, start=1):
            if count > MAX_DECALS_PER_LEAF:
                self.problems.append(f"frame {frame}: {count} decals in leaf {leaf}")

    def warm_rss(self):
        for frame, rss in self.samples:
            if frame >= self.warm_up:
                return frame, rss
        return self.samples[-1]


def report_line(dump, rss):
    decals = dump["decals"]
    return (f"frame {dump['frame']:7d}  rss {rss or 0:7d} kB  particle systems {dump['particleSystems']:3d}"
            f"  particles {sum(dump['liveParticles']):4d}  bullets {dump['activeBullets']:2d}"
            f"  decals {sum(decals):3d} {decals}  leaf {dump['leaf']}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default="build-release/sandrel-headless")
    parser.add_argument("--run-dir", help="the assets (default: run-assets/ next to the program)")
    parser.add_argument("--frames", type=int, default=200000)
    parser.add_argument("--clock", type=int, default=20, help="milliseconds per frame")
    parser.add_argument("--width", type=int, default=160)
    parser.add_argument("--height", type=int, default=120)
    parser.add_argument("--interval", type=int, default=100, help="frames between dumps")
    parser.add_argument("--report", type=int, default=10000, help="frames between lines")
    parser.add_argument("--warm-up", type=int, default=60000, help="frames before memory is flat")
    parser.add_argument("--tolerance", type=int, default=300, help="kB memory may move after it")
    parser.add_argument("--keep", help="keep the script and the dumps in this folder")
    parser.add_argument("--count-allocations", action="store_true",
                        help="also count the live heap allocations (live_allocations.c)")
    args = parser.parse_args()

    # Memory is checked only on the samples after the warm-up: a run with none would check
    # nothing and pass.
    if args.frames - args.warm_up < args.interval:
        print(f"soak: --frames {args.frames} leaves no memory sample after the warm-up of "
              f"{args.warm_up} frames (one every {args.interval}): make --frames longer or "
              f"--warm-up shorter", file=sys.stderr)
        return 2

    program = os.path.abspath(args.program)
    run_dir = args.run_dir or os.path.join(os.path.dirname(program), "run-assets")
    if not os.path.isfile(program) or not os.path.isdir(run_dir):
        print(f"soak: need {program} and its assets in {run_dir}", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="sandrel-soak-")
    try:
        shutil.copytree(run_dir, work, dirs_exist_ok=True)
        shutil.rmtree(os.path.join(work, "images"), ignore_errors=True)
        script = os.path.join(args.keep or work, "soak.script")
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
        tours = Route(args.width, args.height).write(script, args)
        print(f"soak: {args.frames} frames of {args.clock} ms, {args.width}x{args.height}, "
              f"{tours} tours, memory checked after frame {args.warm_up}")
        dumps_file = open(os.path.join(args.keep, "dumps.jsonl"), "w") if args.keep else None
        watch = Watch(args.warm_up)
        counter = AllocationCounter(work) if args.count_allocations else None
        environment = counter.environment() if counter else None
        started = time.monotonic()
        process = subprocess.Popen([program, script], cwd=work, stdout=subprocess.PIPE, text=True,
                                   env=environment)
        last_dump = None
        for line in process.stdout:
            if not line.startswith("{"):
                print(f"soak: program: {line.rstrip()}")
                continue
            dump = json.loads(line)
            rss = resident_kb(process.pid)
            watch.take(dump, rss)
            last_dump = dump
            if dumps_file:
                dumps_file.write(line)
            if dump["frame"] % args.report == 0 or dump["frame"] == args.interval:
                line = report_line(dump, rss)
                allocations = counter.sample(process.pid, dump["frame"]) if counter else None
                if allocations:
                    line += f"  allocations {allocations[0]} ({allocations[1] // 1024} kB)"
                print(line, flush=True)
        code = process.wait()
        seconds = time.monotonic() - started
        if dumps_file:
            dumps_file.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if code != 0:
        watch.problems.append(f"the program ended with code {code}")
    if last_dump is None or last_dump["frame"] < args.frames:
        watch.problems.append("the run ended before its last frame")
    if not watch.samples:
        print("soak: no dumps", file=sys.stderr)
        return 1

    start_frame, start_rss = watch.samples[0]
    warm_frame, warm_rss = watch.warm_rss()
    end_frame, end_rss = watch.samples[-1]
    after = [rss for frame, rss in watch.samples if frame >= warm_frame]
    high, low = max(after), min(after)
    if high - warm_rss > args.tolerance or warm_rss - low > args.tolerance:
        watch.problems.append(f"memory after frame {warm_frame} moved from {warm_rss} kB to "
                              f"between {low} and {high} kB (tolerance {args.tolerance} kB)")

    print(f"soak: {end_frame} frames in {seconds:.0f} s ({end_frame / seconds:.0f} frames/s)")
    print(f"soak: resident memory {start_rss} kB at frame {start_frame}, {warm_rss} kB at frame "
          f"{warm_frame} (after warm-up), {end_rss} kB at frame {end_frame}; after warm-up "
          f"{low}..{high} kB ({high - low} kB range)")
    print(f"soak: peaks: {watch.peak_bullets} bullets (bound {BULLET_COUNT}), "
          f"{watch.peak_leaf_decals} decals in leaf {watch.peak_leaf_id} (bound "
          f"{MAX_DECALS_PER_LEAF}), {watch.peak_total_decals} decals in all, "
          f"{watch.peak_systems} particle systems, {watch.peak_particles} live particles; camera "
          f"in leaves {sorted(watch.leaves_seen)}")
    if counter and counter.samples:
        counts = [(frame, count) for frame, count, _ in counter.samples]
        warm = next(((f, c) for f, c in counts if f >= warm_frame), counts[-1])
        later = [c for f, c in counts if f >= warm[0]]
        print(f"soak: live allocations {counts[0][1]} at frame {counts[0][0]}, {warm[1]} at frame "
              f"{warm[0]}, {counts[-1][1]} at frame {counts[-1][0]}; after warm-up "
              f"{min(later)}..{max(later)}")
    for problem in watch.problems:
        print(f"soak: FAILED: {problem}")
    if watch.problems:
        return 1
    print("soak: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
