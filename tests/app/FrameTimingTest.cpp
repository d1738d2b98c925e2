#include "app/FrameTiming.h"
#include "platform/headless/VirtualClock.h"

#include <gtest/gtest.h>

namespace {

class FrameTime : public ::testing::Test {
protected:
    // A clock already started at tick 1000, as after the first frame of a run.
    void startAt(std::uint32_t tick) {
        clock.set(tick);
        timing.lastTick = static_cast<float>(tick);
    }
    float frame(std::uint32_t milliseconds) {
        clock.advance(milliseconds);
        return updateFrameTime(timing, clock);
    }

    VirtualClock clock;
    FrameTiming timing;
};

TEST_F(FrameTime, SteadyTwentyMillisecondFramesGiveFiftyFramesPerSecond) {
    startAt(1000);
    for (int i = 0; i < 10; ++i) {
        frame(20);
    }
    EXPECT_FLOAT_EQ(timing.frameSeconds, 0.02f);
    EXPECT_EQ(timing.framesPerSecond, 50);
    EXPECT_EQ(timing.lastTick, 1200.0f);
}

TEST_F(FrameTime, HistoryFillsUpOverTheFirstTenFrames) {
    startAt(1000);
    EXPECT_FLOAT_EQ(frame(20), 0.002f);
    EXPECT_FLOAT_EQ(frame(20), 0.004f);
    EXPECT_FLOAT_EQ(timing.frameSeconds, 0.004f);
    EXPECT_EQ(timing.framesPerSecond, 250);
}

TEST_F(FrameTime, FirstCallStartsTheClockAndCountsTheFloor) {
    clock.set(5000);
    EXPECT_FLOAT_EQ(updateFrameTime(timing, clock), 0.0008333333f);
    EXPECT_FLOAT_EQ(timing.frameSeconds, 0.0008333333f);
    EXPECT_EQ(timing.framesPerSecond, 1200);
    EXPECT_FLOAT_EQ(timing.lastTick, 5008.333333f);
}

TEST_F(FrameTime, FastFramesCountTheFloorAndTheReferenceRunsAhead) {
    startAt(1000);
    for (int i = 0; i < 10; ++i) {
        frame(5);
        EXPECT_FLOAT_EQ(timing.frameHistory[9], 0.008333333f);
    }
    EXPECT_FLOAT_EQ(timing.frameSeconds, 0.008333333f);
    // The rate never exceeds 120, and reaches it although a 120th of a second is a hair longer
    // in single precision.
    EXPECT_EQ(timing.framesPerSecond, 120);
    EXPECT_NEAR(timing.lastTick, 1083.33333f, 1e-3f);
    EXPECT_EQ(clock.tickCount(), 1050u);

    // 20 ms frames now: the reference is 33 ms ahead and is caught up before real durations
    // are measured again.
    frame(20); // the clock at 1070, the reference 1083.3 moves to 1091.7
    EXPECT_FLOAT_EQ(timing.frameHistory[9], 0.008333333f);
    frame(20); // 1090 against 1091.7: the reference moves to 1100
    EXPECT_NEAR(timing.lastTick, 1100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(timing.frameHistory[9], 0.008333333f);
    frame(20); // 1110 against 1100: caught up, 10 ms measured
    EXPECT_NEAR(timing.frameHistory[9], 0.01f, 1e-5f);
    EXPECT_EQ(timing.lastTick, 1110.0f);
    frame(20);
    EXPECT_FLOAT_EQ(timing.frameHistory[9], 0.02f);
}

TEST_F(FrameTime, OneLongFrameRaisesTheAverageForTenFrames) {
    startAt(1000);
    for (int i = 0; i < 10; ++i) {
        frame(20);
    }
    frame(1000);
    EXPECT_NEAR(timing.frameSeconds, 0.118f, 1e-6f);
    EXPECT_EQ(timing.framesPerSecond, 8);
    for (int i = 0; i < 9; ++i) {
        frame(20);
        EXPECT_NEAR(timing.frameSeconds, 0.118f, 1e-6f) << i;
    }
    frame(20);
    EXPECT_FLOAT_EQ(timing.frameSeconds, 0.02f);
    EXPECT_EQ(timing.framesPerSecond, 50);
}

} // namespace
