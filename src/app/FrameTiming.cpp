#include "app/FrameTiming.h"

#include "platform/Clock.h"

float updateFrameTime(FrameTiming& timing, Clock& clock) {
    float& referenceTick = timing.lastTick;
    if (referenceTick == 0.0f) {
        referenceTick = static_cast<float>(clock.tickCount());
    }
    float now = static_cast<float>(clock.tickCount());
    // Compared before the difference is rounded to float.
    const double difference = static_cast<double>(now) - static_cast<double>(referenceTick);
    float elapsed = static_cast<float>(difference);
    if (difference < SHORTEST_FRAME_MILLISECONDS) {
        elapsed = static_cast<float>(SHORTEST_FRAME_MILLISECONDS);
        now = referenceTick + elapsed;
    }
    referenceTick = now;

    const float seconds = elapsed * 0.001f;
    float* history = timing.frameHistory;
    for (int k = 0; k < FRAME_HISTORY_LENGTH - 1; ++k) {
        history[k] = history[k + 1];
    }
    history[FRAME_HISTORY_LENGTH - 1] = seconds;

    float sum = 0.0f;
    for (int k = 0; k < FRAME_HISTORY_LENGTH; ++k) {
        sum += history[k];
    }
    const float average = sum / FRAME_HISTORY_LENGTH;
    timing.frameSeconds = average;
    if (average != 0.0f) {
        // Allow for the average's own rounding: the shortest frame, a 120th of a second, is a
        // hair longer in single precision and would otherwise read 119.
        timing.framesPerSecond =
            static_cast<int>(1.0 / static_cast<double>(average) * (1.0 + RATE_ROUNDING));
    }
    return average;
}
