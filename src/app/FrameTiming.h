// Frame timing: every motion is scaled by the length of the last frame. The length is measured
// once per main-loop pass from the millisecond tick, bounded from below and smoothed over the last
// ten frames; the frame rate the HUD shows comes from the smoothed value.
#pragma once

class Clock;

inline constexpr int FRAME_HISTORY_LENGTH = 10;
// No frame counts as shorter than a 120th of a second.
inline constexpr double SHORTEST_FRAME_MILLISECONDS = 8.333333;
// Relative tolerance the frame rate is truncated with: about the rounding of a float.
inline constexpr double RATE_ROUNDING = 1e-6;

struct FrameTiming {
    // Tick the next measurement starts from; 0 until the first measurement.
    float lastTick = 0.0f;
    // The last ten frame lengths in seconds, oldest first.
    float frameHistory[FRAME_HISTORY_LENGTH] = {};
    // The smoothed frame length in seconds, the result of the last measurement.
    float frameSeconds = 0.0f;
    // 1 / frameSeconds, truncated.
    int framesPerSecond = 0;
};

// Measures the frame that just ended: returns the average of the history in seconds and stores it
// in frameSeconds, with framesPerSecond derived from it. A frame shorter than the floor counts as
// the floor, and the reference tick then advances by exactly the floor instead of to the clock.
float updateFrameTime(FrameTiming& timing, Clock& clock);
