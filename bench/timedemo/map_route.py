#!/usr/bin/env python3
"""Writes a timedemo route through a level file to standard output:

  map_route.py [--window W H] [--clock MS] MAP

(1280 x 720 on the real clock unless told otherwise: a test flies it small on a virtual clock.)

The route starts at the level's spawn and uses only what every level has there: look-arounds
with the mouse (each turn undone over the same frames), a walk ahead at step size 90 with turns
on the way (the walls and floors the camera meets slide it along), bursts of fire at what lies
ahead, and Space back to the spawn before each leg. A state dump every 30 frames lets
check_map_route.py see that the camera stayed in empty leaves.
"""

import argparse
import sys

from route_script import TURN_PIXELS, RouteScript


def main():
    parser = argparse.ArgumentParser(description="Writes a timedemo route through a level file.")
    parser.add_argument("--window", nargs=2, type=int, default=[1280, 720],
                        metavar=("W", "H"))
    parser.add_argument("--clock", default="real")
    parser.add_argument("map")
    args = parser.parse_args()
    level = args.map
    width, height = args.window
    route = RouteScript(width, height)
    route.at(1, "key down 9")
    frame = route.look_around(20, 180, TURN_PIXELS, 0)
    frame = route.look_around(frame + 10, 60, 0, TURN_PIXELS // 2)
    route.hold("F", frame + 10, frame + 130)
    frame += 140
    # Three legs from the spawn: ahead, then turned a quarter right and left.
    for dx in (0, TURN_PIXELS, -TURN_PIXELS):
        route.hold("SPACE", frame, frame + 2)
        frame += 10
        frame = route.turn(frame, 45, dx, 0)
        route.hold("UP", frame, frame + 500)
        # Turns on the way: right, back left, a look up and down.
        route.turn(frame + 100, 40, TURN_PIXELS, 0)
        route.turn(frame + 200, 40, -TURN_PIXELS, 0)
        route.look_around(frame + 300, 30, 0, -TURN_PIXELS // 2)
        route.hold("F", frame + 400, frame + 480)
        frame += 510
    last = frame + 20
    route.dumps(1, last - 1, 30)
    route.at(last, "dump")
    route.at(last, "key up 9")
    route.at(last, "key down ESCAPE")
    out = sys.stdout
    out.write(f"# A timedemo route through {level}, written by bench/timedemo/map_route.py.\n")
    out.write(f"window {width} {height}\nclock {args.clock}\nframes {last}\nmap {level}\n"
              "device 0\nstartdlg ok\n")
    route.write_frames(out)


if __name__ == "__main__":
    main()
