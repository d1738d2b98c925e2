#!/usr/bin/env python3
"""Checks that a run of whole_run.script did what the leak check relies on, from its standard
output (the state dumps): a leak check of a run that never laid a decal, never lost a spark
system or quit early would prove little.

usage: check_run.py <program output>

Exits 1, with one line per miss, when the output shows a message box or the run missed one of:
the settings every toggle key changes; decals and spark systems that came and then all went
again; and, in the last dump, decals, sparks and bullets still alive for the shutdown to free.
"""

import json
import sys

START_UP_SYSTEMS = 3


def total_decals(dump):
    return sum(dump["decals"])


def has_effects(dump):
    return total_decals(dump) > 0 and dump["particleSystems"] > START_UP_SYSTEMS


def all_effects_gone(dump):
    return total_decals(dump) == 0 and dump["particleSystems"] == START_UP_SYSTEMS


def first_index(dumps, test, start=0):
    for index in range(start, len(dumps)):
        if test(dumps[index]):
            return index
    return None


def main():
    dumps = []
    problems = []
    with open(sys.argv[1]) as output:
        for line in output:
            if line.startswith("{"):
                dumps.append(json.loads(line))
            elif line.startswith("message-box:"):
                problems.append(f"the program showed {line.strip()}")
    if not dumps:
        print("check_run: no state dumps in the output")
        return 1

    # The toggles leave their mark in the dumps taken while they were on.
    seen = {
        "another camera (C)": any(d["camera"] != 0 for d in dumps),
        "the spline camera (M)": any(d["cameraMode"] == 2 for d in dumps),
        "the portal overlay (P)": any(d["portalOverlay"] == 1 for d in dumps),
        "slow bullets (S)": any(d["slowBullets"] == 1 for d in dumps),
        "bullet holes (T)": any(d["burnDecals"] == 0 for d in dumps),
        "step size 50 (digits)": any(d["stepSize"] == 50 for d in dumps),
    }
    problems += [f"no dump shows {what}" for what, ok in seen.items() if not ok]

    came = first_index(dumps, has_effects)
    went = first_index(dumps, all_effects_gone, came + 1) if came is not None else None
    if came is None:
        problems.append("no dump shows decals and spark systems")
    elif went is None:
        problems.append("the decals and spark systems never all went")
    last = dumps[-1]
    if went is not None and last is dumps[went]:
        problems.append("the last dump comes before the last burst")
    if not (has_effects(last) and last["activeBullets"] > 0):
        problems.append(f"the last dump (frame {last['frame']}) has not decals, sparks and "
                        "bullets alive")

    for problem in problems:
        print(f"check_run: {problem}")
    if problems:
        return 1
    print(f"check_run: {len(dumps)} dumps; effects from frame {dumps[came]['frame']}, all gone "
          f"by frame {dumps[went]['frame']}; at frame {last['frame']} {total_decals(last)} "
          f"decals, {last['particleSystems']} particle systems, {last['activeBullets']} bullets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
