#!/usr/bin/env python3
"""Writes timedemo.script, the timedemo's fixed route for sandrel-headless (and bench/timedemo).

The route runs on the real clock, so every turn and every step is as long as the frames it spans
take. It is laid out to survive frame times from the 120th of a second the frame timing counts at
least up to several times that:

- every look-around turns one way and then back the other way over the same frames and the same
  views, so the camera comes back near the orientation it started from; how near depends on how
  alike the frames of the two halves were, so before the camera moves it is reset (Space) to the
  origin, where it stands for the look-arounds of room A anyway, facing south exactly;
- the journey from room A to room D is one held diagonal step (backwards and to the right, with
  the camera looking south): the walls it meets slide it east along the corridor, into the
  passage and on into room D, so it needs no turn at a precise place and arrives however fast it
  goes; any heading within about 18 degrees of the diagonal gets there;
- after the spline ride the camera is reset to the origin before it moves again.

Run it from anywhere: python3 bench/timedemo/route.py > bench/timedemo/timedemo.script
"""

import sys

from route_script import TURN_PIXELS, RouteScript

WIDTH, HEIGHT = 1280, 720


def main():
    route = RouteScript(WIDTH, HEIGHT)
    route.at(1, "dump")
    # Room A, at the origin looking south at the fountain: once round to the right and back.
    frame = route.look_around(20, 180, TURN_PIXELS, 0)
    # Up at the pitched roof (the roof space is a leaf of its own) and down again.
    frame = route.look_around(frame + 10, 60, 0, -TURN_PIXELS // 2)
    # A burst at the south wall: one shot per tenth of a second while F is held.
    route.hold("F", frame + 10, frame + 190)
    frame += 200
    # The portal overlay on for a stretch.
    route.press("P", frame)
    frame = route.look_around(frame + 10, 90, -TURN_PIXELS, 0)
    route.press("P", frame)
    frame += 20
    # Exactly south again at the origin, faster steps, then backwards and right: east through
    # corridor B, into passage C, on into room D, guided by the walls.
    route.hold("SPACE", frame, frame + 2)
    route.hold("6", frame, frame + 4)
    travel_start = frame + 10
    travel_end = travel_start + 900
    route.hold("DOWN", travel_start, travel_end)
    route.hold("RIGHT", travel_start, travel_end)
    route.dumps(travel_start, travel_end, 30)
    frame = travel_end + 10
    # Room D, in its north-east corner looking south down the passage: look round and fire.
    frame = route.look_around(frame, 120, -TURN_PIXELS, 0)
    route.hold("F", frame + 10, frame + 130)
    frame = route.look_around(frame + 10, 60, TURN_PIXELS, TURN_PIXELS // 3)
    route.at(frame, "dump")
    # The spline camera once: on, ride the default tour, off again.
    route.press("M", frame + 10)
    spline_end = frame + 10 + 700
    route.dumps(frame + 20, spline_end, 50)
    route.press("M", spline_end)
    frame = spline_end + 10
    # Back to the origin, then east along corridor B to its end wall, looking south.
    route.hold("SPACE", frame, frame + 2)
    frame += 10
    route.hold("RIGHT", frame, frame + 400)
    route.dumps(frame, frame + 400, 40)
    frame += 410
    frame = route.look_around(frame, 90, TURN_PIXELS, 0)
    route.hold("F", frame, frame + 60)
    frame += 80
    route.at(frame, "dump")
    last = max(frame + 20, 3050)
    route.at(last, "dump")
    route.at(last, "key down ESCAPE")

    out = sys.stdout
    out.write("# The timedemo's fixed route, written by bench/timedemo/route.py (edit that, not this).\n")
    out.write("# Room A, corridor B, passage C and room D, with look-arounds, three bursts of shots,\n")
    out.write("# the portal overlay and the spline camera once each, on the real clock.\n")
    out.write(f"window {WIDTH} {HEIGHT}\nclock real\nframes {last}\ndevice 0\nstartdlg ok\n")
    route.write_frames(out)


if __name__ == "__main__":
    main()
