// The spline camera through the real frame sequence: sandrel-headless is started on spline files
// written by the test, M switches to the spline mode, and the dumps after every frame show where
// the camera stands and where it looks.
#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

struct SplineLines {
    bool loop = false;
    int order = 2;
    double startTime = 1000;
    double endTime = 3000;
    std::vector<Vec3> points;
};

std::string splineFile(const std::vector<SplineLines>& splines) {
    std::ostringstream out;
    out << splines.size() << "\n";
    for (const SplineLines& s : splines) {
        out << "1\n"
            << (s.loop ? 1 : 0) << "\n"
            << s.order << "\n"
            << s.points.size() - 1 << "\n"
            << "50\n"
            << s.startTime << "\n"
            << s.endTime << "\n"
            << "1\n1\n0\n";
        for (const Vec3& p : s.points) {
            out << p.x << "\n" << p.y << "\n" << p.z << "\n";
        }
    }
    return out.str();
}

// Where along the segment from a to b the point lies (0 at a, 1 at b), and how far off it.
struct OnSegment {
    double along = 0;
    double off = 0;
};

OnSegment onSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const double along = dot(p - a, ab) / dot(ab, ab);
    return {along, length(p - (a + along * ab))};
}

bool finiteUnitQuaternion(const Json& orientation) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        if (!orientation[i].isNumber() || !std::isfinite(orientation[i].number())) {
            return false;
        }
        sum += orientation[i].number() * orientation[i].number();
    }
    return std::abs(sum - 1.0) < 1e-4;
}

const Vec3 A{-40, 0, -20};
const Vec3 B{0, 4, 30};
const Vec3 LIGHT{2, 2, 3};
constexpr int MODE_KEY_FRAME = 11;
constexpr int LAST_FRAME = 200;

// M in frame 11: from frame 12 on the camera rides.
ScriptText rideScript(const TemporaryDirectory& directory,
                      const std::vector<SplineLines>& splines) {
    directory.write("ride.spn", splineFile(splines));
    ScriptText script(64, 48, 20);
    script.setting("startdlg ok ride.spn");
    script.hold("M", MODE_KEY_FRAME, MODE_KEY_FRAME + 1);
    script.dumpEvery(MODE_KEY_FRAME, LAST_FRAME);
    return script;
}

// The camera spline runs from A to B between 1 s and 3 s after start-up: it waits at A, covers
// an equal share of the segment in every 20 ms frame, 1 / 100, and stays at B.
void expectRidingFromAToB(const HeadlessResult& result, std::vector<double>& alongByFrame) {
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    EXPECT_EQ(result.dump(MODE_KEY_FRAME)["cameraMode"].integer(), 0);
    EXPECT_EQ(length(vec3(result.dump(MODE_KEY_FRAME)["position"])), 0.0);
    double previous = -1;
    int moving = 0;
    for (int frame = MODE_KEY_FRAME + 1; frame <= LAST_FRAME; ++frame) {
        SCOPED_TRACE(frame);
        const Json& state = result.dump(frame);
        ASSERT_TRUE(state.ok());
        EXPECT_EQ(state["cameraMode"].integer(), 2);
        const OnSegment at = onSegment(vec3(state["position"]), A, B);
        EXPECT_LT(at.off, 1e-3);
        EXPECT_GE(at.along, -1e-5);
        EXPECT_LE(at.along, 1 + 1e-5);
        if (at.along > 1e-5 && at.along < 1 - 1e-5 && previous > 1e-5) {
            EXPECT_NEAR(at.along - previous, 0.01, 1e-4);
            ++moving;
        }
        previous = at.along;
        alongByFrame.push_back(at.along);
    }
    ASSERT_FALSE(alongByFrame.empty());
    EXPECT_NEAR(alongByFrame.front(), 0.0, 1e-5);
    EXPECT_NEAR(alongByFrame.back(), 1.0, 1e-5);
    EXPECT_GE(moving, 95);
}

// One spline: it is the camera's and the look-at spline at once, so the camera looks at the
// light. The keypad moves the light 0.6 units along x a frame for 50 frames while the camera
// rides, and the view follows it.
TEST_F(HeadlessFrames, WithOneSplineTheCameraRidesItAndLooksAtTheLight) {
    ScriptText script = rideScript(directory, {{false, 2, 1000, 3000, {A, B}}});
    const int lightFirst = 80;
    script.hold("NUMPAD6", lightFirst, lightFirst + 50);
    const HeadlessResult result = runHeadless(script);
    std::vector<double> along;
    expectRidingFromAToB(result, along);
    for (int frame = MODE_KEY_FRAME + 1; frame <= LAST_FRAME; ++frame) {
        const Json& state = result.dump(frame);
        // The control pass of frame f asks for the move; the light makes it in frame f + 1,
        // before the camera turns to it.
        const int moves = std::clamp(frame - lightFirst, 0, 50);
        const Vec3 light = LIGHT + Vec3{0.6 * moves, 0, 0};
        const Vec3 wanted = unit(light - vec3(state["position"]));
        EXPECT_GT(dot(viewDirection(state["orientation"]), wanted), 1 - 1e-6) << frame;
    }
}

// Two splines, and three: the camera rides the last and looks at spline 0's point, here a second
// segment from C to D over the same time window, so at the same share along it; a spline in
// between is evaluated and plays no part.
TEST_F(HeadlessFrames, WithTwoOrMoreSplinesTheCameraRidesTheLastAndLooksAtTheFirst) {
    const Vec3 C{-60, 6, -50};
    const Vec3 D{10, -6, -55};
    for (const bool middle : {false, true}) {
        SCOPED_TRACE(middle ? "three splines" : "two splines");
        std::vector<SplineLines> splines = {{false, 2, 1000, 3000, {C, D}}};
        if (middle) {
            splines.push_back({true, 3, 500, 1500, {{50, 0, 0}, {60, 5, 10}, {70, 0, 0}}});
        }
        splines.push_back({false, 2, 1000, 3000, {A, B}});
        const HeadlessResult result = runHeadless(rideScript(directory, splines));
        std::vector<double> along;
        expectRidingFromAToB(result, along);
        ASSERT_EQ(along.size(), static_cast<std::size_t>(LAST_FRAME - MODE_KEY_FRAME));
        for (int frame = MODE_KEY_FRAME + 1; frame <= LAST_FRAME; ++frame) {
            const Json& state = result.dump(frame);
            const double s = along[static_cast<std::size_t>(frame - MODE_KEY_FRAME - 1)];
            const Vec3 target = C + s * (D - C);
            const Vec3 wanted = unit(target - vec3(state["position"]));
            EXPECT_GT(dot(viewDirection(state["orientation"]), wanted), 1 - 1e-6) << frame;
        }
    }
}

// A looping spline's window moves only while the spline mode is on. M off halfway through the
// first run leaves the camera where it was; M on again long after the window has passed shows
// the last point once (the window moves on to start now) and then rides from the first point
// again, a hundredth of the way each frame.
TEST_F(HeadlessFrames, SwitchingTheModeBackOnRestartsAPassedLoopAtOnce) {
    directory.write("loop.spn", splineFile({{true, 2, 1000, 3000, {A, B}}}));
    ScriptText script(64, 48, 20);
    script.setting("startdlg ok loop.spn");
    script.hold("M", 11, 12);
    script.hold("M", 100, 101);
    script.hold("M", 400, 401);
    script.dumpEvery(99, 410);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    const Vec3 halfway = vec3(result.dump(100)["position"]);
    EXPECT_NEAR(onSegment(halfway, A, B).along, 0.5, 0.02);
    for (int frame = 101; frame <= 400; ++frame) {
        EXPECT_EQ(result.dump(frame)["cameraMode"].integer(), 0) << frame;
        EXPECT_LT(length(vec3(result.dump(frame)["position"]) - halfway), 1e-4) << frame;
    }
    EXPECT_LT(length(vec3(result.dump(401)["position"]) - B), 1e-4);
    for (int frame = 402; frame <= 410; ++frame) {
        const OnSegment at = onSegment(vec3(result.dump(frame)["position"]), A, B);
        EXPECT_LT(at.off, 1e-3) << frame;
        EXPECT_NEAR(at.along, 0.01 * (frame - 401), 1e-4) << frame;
    }
}

// Degenerate targets, each spline standing still at one point: the target on the camera leaves
// the orientation as it was (the free camera's), a target straight above or below turns the
// view straight up or down; never a NaN, always a unit quaternion.
TEST_F(HeadlessFrames, ADegenerateLookAtLeavesNoNaNInTheOrientation) {
    const Vec3 P{-30, 0, -20};
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 looking;
    };
    const Case cases[] = {
        {"target on the camera", P, {0, 0, -1}},
        {"target straight above", P + Vec3{0, 8, 0}, {0, 1, 0}},
        {"target straight below", P + Vec3{0, -8, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadlessResult result = runHeadless(rideScript(
            directory, {{false, 2, 0, 1000, {c.target, c.target}}, {false, 2, 0, 1000, {P, P}}}));
        ASSERT_EQ(result.exitCode, 0);
        for (int frame = MODE_KEY_FRAME + 1; frame <= MODE_KEY_FRAME + 20; ++frame) {
            const Json& state = result.dump(frame);
            ASSERT_TRUE(state.ok()) << frame;
            EXPECT_TRUE(finiteUnitQuaternion(state["orientation"])) << frame;
            EXPECT_LT(length(vec3(state["position"]) - P), 1e-4) << frame;
            EXPECT_GT(dot(viewDirection(state["orientation"]), c.looking), 1 - 1e-6) << frame;
        }
    }
}

// The level's four spaces as boxes, with the pitched roof over the band z −40 … 40, at least a
// unit clear of every wall, the floor and the ceiling; the openings where two spaces meet count
// as inside.
bool insideTheLevel(const Vec3& p, const char*& space) {
    const double margin = 1.0;
    auto within = [margin](double v, double low, double high) {
        return v > low + margin && v < high - margin;
    };
    const double roof = std::abs(p.z) < 40 ? 10 + 30 * (1 - std::abs(p.z) / 40) : 10;
    if (!within(p.y, -10, roof)) {
        space = "below the floor or above the ceiling";
        return false;
    }
    struct Box {
        const char* name;
        double x0, x1, z0, z1;
    };
    const Box boxes[] = {
        {"room A", -80, 20, -60, 60},
        {"corridor", 20, 170, -40, 40},
        {"passage", 100, 120, 40, 80},
        {"room D", 60, 160, 80, 160},
    };
    for (const Box& box : boxes) {
        if (within(p.x, box.x0, box.x1) && within(p.z, box.z0, box.z1)) {
            space = box.name;
            return true;
        }
    }
    if (within(p.z, -40, 40) && std::abs(p.x - 20) <= margin) {
        space = "the doorway of room A";
        return true;
    }
    if (within(p.x, 100, 120) && (std::abs(p.z - 40) <= margin || std::abs(p.z - 80) <= margin)) {
        space = "an end of the passage";
        return true;
    }
    space = "outside every space";
    return false;
}

// default.spn in spline mode for more than one whole loop (60 s from 4 s after start-up, then
// again): every position the camera takes lies inside the level, the path passes through all
// four spaces, and the loop starts again where it began.
TEST_F(HeadlessFrames, TheDefaultPathStaysInsideTheLevelForAWholeLoop) {
    ScriptText script(64, 48, 50);
    script.hold("M", 2, 3);
    const int lastFrame = 1400;
    script.dumpEvery(3, lastFrame);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    ASSERT_EQ(result.dumps.size(), static_cast<std::size_t>(lastFrame - 2));
    std::map<std::string, int> framesIn;
    const Vec3 start = vec3(result.dump(3)["position"]);
    int backAtTheStart = 0;
    for (const Json& state : result.dumps) {
        const int frame = state["frame"].integer();
        SCOPED_TRACE(frame);
        ASSERT_TRUE(state.ok());
        EXPECT_EQ(state["cameraMode"].integer(), 2);
        EXPECT_TRUE(finiteUnitQuaternion(state["orientation"]));
        const Vec3 p = vec3(state["position"]);
        const char* space = "";
        EXPECT_TRUE(insideTheLevel(p, space))
            << space << " at " << p.x << ", " << p.y << ", " << p.z;
        ++framesIn[space];
        // The camera waits at the first point until 4 s after start-up; 64 s after start-up
        // the first run ends there and the next begins.
        if (frame * 50 > 10000 && length(p - start) < 1e-3) {
            ++backAtTheStart;
        }
    }
    for (const char* space : {"room A", "corridor", "passage", "room D"}) {
        EXPECT_GT(framesIn[space], 10) << space;
    }
    EXPECT_GE(backAtTheStart, 1);
}

} // namespace
