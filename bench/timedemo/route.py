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

WIDTH, HEIGHT = 1280, 720
CENTRE_X, CENTRE_Y = WIDTH // 2, HEIGHT // 2

# Pixels from the centre for a turn: ten degrees per second for each pixel, so 24 pixels turn 240
# degrees per second, 2 degrees per frame at 120 frames per second.
TURN_PIXELS = 24

events = {}


def at(frame, line):
    events.setdefault(frame, []).append(line)


def hold(key, first, last):
    at(first, f"key down {key}")
    at(last, f"key up {key}")


def press(key, frame):
    hold(key, frame, frame + 2)


def turn(first, frames, dx, dy):
    """The mouse held dx, dy pixels off the centre for frames frames (one mouse move a frame:
    the window puts the cursor back at the centre after every frame)."""
    for frame in range(first, first + frames):
        at(frame, f"mouse {CENTRE_X + dx} {CENTRE_Y + dy}")
    return first + frames


def look_around(first, frames, dx, dy):
    """Turns by (dx, dy) for frames frames, then back by the same amount."""
    middle = turn(first, frames, dx, dy)
    return turn(middle, frames, -dx, -dy)


def dumps(first, last, every):
    for frame in range(first, last + 1, every):
        at(frame, "dump")


def main():
    frame = 1
    at(1, "dump")
    # Room A, at the origin looking south at the fountain: once round to the right and back.
    frame = look_around(20, 180, TURN_PIXELS, 0)
    # Up at the pitched roof (the roof space is a leaf of its own) and down again.
    frame = look_around(frame + 10, 60, 0, -TURN_PIXELS // 2)
    # A burst at the south wall: one shot per tenth of a second while F is held.
    hold("F", frame + 10, frame + 190)
    frame += 200
    # The portal overlay on for a stretch.
    press("P", frame)
    frame = look_around(frame + 10, 90, -TURN_PIXELS, 0)
    press("P", frame)
    frame += 20
    # Exactly south again at the origin, faster steps, then backwards and right: east through corridor B, into passage C, on into
    # room D, guided by the walls.
    hold("SPACE", frame, frame + 2)
    hold("6", frame, frame + 4)
    travel_start = frame + 10
    travel_end = travel_start + 900
    hold("DOWN", travel_start, travel_end)
    hold("RIGHT", travel_start, travel_end)
    dumps(travel_start, travel_end, 30)
    frame = travel_end + 10
    # Room D, in its north-east corner looking south down the passage: look round and fire.
    frame = look_around(frame, 120, -TURN_PIXELS, 0)
    hold("F", frame + 10, frame + 130)
    frame = look_around(frame + 10, 60, TURN_PIXELS, TURN_PIXELS // 3)
    at(frame, "dump")
    # The spline camera once: on, ride the default tour, off again.
    press("M", frame + 10)
    spline_end = frame + 10 + 700
    dumps(frame + 20, spline_end, 50)
    press("M", spline_end)
    frame = spline_end + 10
    # Back to the origin, then east along corridor B to its end wall, looking south.
    hold("SPACE", frame, frame + 2)
    frame += 10
    hold("RIGHT", frame, frame + 400)
    dumps(frame, frame + 400, 40)
    frame += 410
    frame = look_around(frame, 90, TURN_PIXELS, 0)
    hold("F", frame, frame + 60)
    frame += 80
    at(frame, "dump")
    last = max(frame + 20, 3050)
    at(last, "dump")
    at(last, "key down ESCAPE")

    out = sys.stdout
    out.write("# The timedemo's fixed route, written by bench/timedemo/route.py (edit that, not this).\n")
    out.write("# Room A, corridor B, passage C and room D, with look-arounds, three bursts of shots,\n")
    out.write("# the portal overlay and the spline camera once each, on the real clock.\n")
    out.write(f"window {WIDTH} {HEIGHT}\nclock real\nframes {last}\ndevice 0\nstartdlg ok\n")
    for frame in sorted(events):
        out.write(f"frame {frame}\n")
        for line in events[frame]:
            out.write(f"  {line}\n")


if __name__ == "__main__":
    main()
