"""The frames of a sandrel-headless script and what happens in each, as the timedemo's route
writers (route.py, map_route.py) and the soak run (bench/soak/soak.py) lay them out: keys held or
pressed, mouse turns, state dumps.
"""

# Pixels from the centre for a turn: ten degrees per second for each pixel, so 24 pixels turn 240
# degrees per second, 2 degrees per frame at 120 frames per second.
TURN_PIXELS = 24


class RouteScript:
    def __init__(self, width, height):
        self.centre = (width // 2, height // 2)
        self.events = {}

    def at(self, frame, line):
        self.events.setdefault(frame, []).append(line)

    def hold(self, key, first, last):
        self.at(first, f"key down {key}")
        self.at(last, f"key up {key}")

    def press(self, key, frame):
        self.hold(key, frame, frame + 2)

    def turn(self, first, frames, dx, dy):
        """The mouse held dx, dy pixels off the centre for frames frames (one mouse move a frame:
        the window puts the cursor back at the centre after every frame). Returns the frame after
        the turn."""
        for frame in range(first, first + frames):
            self.at(frame, f"mouse {self.centre[0] + dx} {self.centre[1] + dy}")
        return first + frames

    def look_around(self, first, frames, dx, dy):
        """Turns by (dx, dy) for frames frames, then back by the same amount."""
        return self.turn(self.turn(first, frames, dx, dy), frames, -dx, -dy)

    def dumps(self, first, last, every):
        for frame in range(first, last + 1, every):
            self.at(frame, "dump")

    def write_frames(self, out, last=None):
        """The frame lines, in order, each followed by its events in the order they were laid;
        with last, only the frames up to it."""
        for frame in sorted(f for f in self.events if last is None or f <= last):
            out.write(f"frame {frame}\n")
            for line in self.events[frame]:
                out.write(f"  {line}\n")
