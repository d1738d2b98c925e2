#!/usr/bin/env python3
"""Reload figures of sandrel-headless on the shared levels, each from a copy of the level in a
temporary folder (nothing is written beside the shared levels):

  latency   e3m4 saved --saves times: the seconds from each save to the first frame of the new
            version, and its stages, as the program's "reload: version N ..." line gives them
  lighting  the same for lq_e1m1 with LibreQuake's texture archives, lit as the bake lights it
  frames    e3m4 at 1280 x 720 on the real clock from its start pose: each frame's seconds (from
            one frame's state dump to the next) without a reload, while a reload builds (the save
            to the swap) and at the swap
  memory    e3m4 reloaded --reloads times: the program's resident memory (VmRSS) and its live
            heap allocations (bench/soak/live_allocations.c preloaded) after the first reload and
            after the last

usage: bench/reload/reload_bench.py [--program build/sandrel-headless] [--run-dir build/run]
           [--levels ../shared/levels] [--saves 5] [--reloads 100] [latency lighting frames memory]
The save rewrites the level with its text unchanged, as an editor's save of a level it did not
change: the whole build runs again all the same.
"""

import argparse
import json
import os
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak"))
from soak import AllocationCounter  # noqa: E402

TIMEOUT = 120


class Session:
    """One run of the headless runner on a copy of a level, its output read line by line."""

    def __init__(self, args, level, script_lines, textures=None, environment=None):
        self.folder = tempfile.mkdtemp(prefix="sandrel-reload-bench-")
        for name in os.listdir(args.run_dir):
            path = os.path.join(args.run_dir, name)
            if os.path.isfile(path):
                shutil.copy(path, self.folder)
        self.level = os.path.join(self.folder, os.path.basename(level))
        shutil.copy(level, self.level)
        with open(self.level, "rb") as source:
            self.text = source.read()
        script = os.path.join(self.folder, "bench.script")
        with open(script, "w") as out:
            out.write(f"map {os.path.basename(level)}\n")
            if textures:
                out.write(f"textures {textures}\n")
            out.write("\n".join(script_lines) + "\n")
        self.program = subprocess.Popen([args.program, script], cwd=self.folder,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, env=environment)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.program.stdout:
            self.lines.put((time.perf_counter(), line.rstrip("\n")))
        self.lines.put((time.perf_counter(), None))

    def next_timed_line(self, prefix):
        """The next line starting with prefix, and when it arrived."""
        while True:
            arrived, line = self.lines.get(timeout=TIMEOUT)
            if line is None:
                raise RuntimeError(f"the run ended before a line starting '{prefix}'")
            if line.startswith(prefix):
                return arrived, line

    def next_line(self, prefix):
        return self.next_timed_line(prefix)[1]

    def save(self):
        with open(self.level, "wb") as out:
            out.write(self.text)

    def resident_kb(self):
        with open(f"/proc/{self.program.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        self.program.kill()
        self.program.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def waiting_script(count):
    lines = ["window 640 360", "clock 20"]
    for frame in range(1, count + 2):
        lines += [f"frame {frame}", f"wait-reload {TIMEOUT}"]
    return lines


def timing_line(line):
    since = float(re.search(r", ([0-9.]+) s from the save", line).group(1))
    stages = dict((name, float(value)) for name, value in
                  re.findall(r"([a-z]+) ([0-9.]+)(?=,|\))", line.split("(", 1)[1]))
    return since, stages


def saves_to_frames(args, level, textures, label):
    session = Session(args, level, waiting_script(args.saves), textures)
    try:
        session.next_line("watching: ")
        results = []
        for _ in range(args.saves):
            time.sleep(0.5)
            session.save()
            results.append(timing_line(session.next_line("reload: ")))
    finally:
        session.close()
    seconds = [since for since, _ in results]
    print(f"{label}: from the save to the first frame of the new version, {len(seconds)} saves: "
          f"median {statistics.median(seconds):.3f} s, best {min(seconds):.3f} s, "
          f"worst {max(seconds):.3f} s")
    stages = results[seconds.index(statistics.median_low(seconds))][1]
    print(f"{label}: stages of the median save (s): " +
          ", ".join(f"{name} {value:.3f}" for name, value in stages.items()))


def frames(args, level):
    count = 700
    save_at = 300
    lines = ["window 1280 720", "clock real"]
    for frame in range(1, count + 1):
        lines += [f"frame {frame}", "dump"]
    session = Session(args, level, lines)
    records = []
    try:
        while len(records) < count:
            arrived, line = session.next_timed_line("{")
            dump = json.loads(line)
            records.append((dump["frame"], dump["levelVersion"], arrived))
            if dump["frame"] == save_at:
                session.save()
    finally:
        session.close()
    # The program's own frame time is never under a 120th of a second (the frame clock's
    # shortest frame): a frame's real cost is the time from one frame's dump to the next.
    spans = [(f, v, t - records[i - 1][2]) for i, (f, v, t) in enumerate(records) if i > 0]
    steady = [s for f, v, s in spans if 100 <= f <= save_at]
    building = [s for f, v, s in spans if f > save_at + 1 and v == 1]
    swap = [s for f, v, s in spans if v == 2][:1]
    after = [s for f, v, s in spans if v == 2][50:]
    median = statistics.median(steady)
    print(f"frames: e3m4 at 1280 x 720, start pose, clock real: median frame {median * 1000:.1f} ms "
          f"without a reload ({len(steady)} frames), longest {max(steady) * 1000:.1f} ms")
    if building:
        over = sum(1 for s in building if s > 2 * median)
        print(f"frames: while the reload builds ({len(building)} frames): median "
              f"{statistics.median(building) * 1000:.1f} ms, 99th percentile "
              f"{statistics.quantiles(building, n=100)[98] * 1000:.1f} ms, longest "
              f"{max(building) * 1000:.1f} ms = {max(building) / median:.2f} x the median; "
              f"{over} frames over 2 x the median")
    if swap:
        print(f"frames: the frame of the swap: {swap[0] * 1000:.1f} ms = {swap[0] / median:.2f} x "
              f"the median")
    if after:
        print(f"frames: the new version: median {statistics.median(after) * 1000:.1f} ms")


def memory(args, level):
    work = tempfile.mkdtemp(prefix="sandrel-reload-allocations-")
    counter = AllocationCounter(work)
    session = Session(args, level, waiting_script(args.reloads),
                      environment=counter.environment())
    measured = sorted({1, 2, 5, 10, 25, 50, 75, args.reloads})
    samples = []
    try:
        session.next_line("watching: ")
        for reload in range(1, args.reloads + 1):
            session.save()
            session.next_line("wait-reload: ")
            if reload not in measured:
                continue
            # The old level is released on a thread of its own just after the swap.
            time.sleep(2.0)
            live = counter.sample(session.program.pid, reload)
            samples.append((reload, session.resident_kb(), live))
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)
    (_, first, first_live), (count, last, last_live) = samples[0], samples[-1]
    print(f"memory: e3m4, resident after reload 1: {first / 1024:.1f} MB, after reload "
          f"{count}: {last / 1024:.1f} MB ({100.0 * (last - first) / first:+.1f} %); after "
          "reloads " + ", ".join(f"{n}: {kb / 1024:.0f}" for n, kb, _ in samples) + " MB")
    if first_live and last_live:
        print(f"memory: live heap after reload 1: {first_live[0]} allocations, "
              f"{first_live[1] / 1048576:.1f} MB; after reload {count}: {last_live[0]}, "
              f"{last_live[1] / 1048576:.1f} MB "
              f"({100.0 * (last_live[1] - first_live[1]) / first_live[1]:+.1f} %)")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(root, "build", "sandrel-headless"))
    parser.add_argument("--run-dir", default=os.path.join(root, "build", "run"))
    parser.add_argument("--levels", default=os.path.join(root, "..", "shared", "levels"))
    parser.add_argument("--saves", type=int, default=5)
    parser.add_argument("--reloads", type=int, default=100)
    parser.add_argument("what", nargs="*", default=["latency", "lighting", "frames", "memory"])
    args = parser.parse_args()
    e3m4 = os.path.join(args.levels, "e3m4.map")
    if not os.path.isfile(e3m4):
        print(f"no shared levels at {args.levels}: nothing measured")
        return 0
    lq = os.path.join(args.levels, "lq")
    for what in args.what:
        if what == "latency":
            saves_to_frames(args, e3m4, None, "e3m4")
        elif what == "lighting":
            saves_to_frames(args, os.path.join(lq, "lq1", "maps", "lq_e1m1.map"),
                            os.path.join(lq, "texture-wads"), "lq_e1m1")
        elif what == "frames":
            frames(args, e3m4)
        elif what == "memory":
            memory(args, e3m4)
        else:
            parser.error(f"unknown measurement {what}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
