#include "Feed.h"
#include "FeedCheck.h"
#include "MemoryFile.h"

#include "splines/SplineCurve.h"
#include "splines/SplineFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Three short splines: what a list holds after an earlier file was read, so that reading the
// input reuses, fills and deletes records instead of only creating them.
const char EARLIER_FILE[] = "3\n"
                            "1\n0\n2\n1\n10\n0\n1000\n1\n0\n0\n"
                            "0\n0\n0\n1\n1\n1\n"
                            "1\n1\n3\n2\n20\n500\n2500\n0\n1\n0\n"
                            "5\n5\n5\n-5\n-5\n-5\n7\n7\n7\n"
                            "0\n1\n1\n0\n30\n0\n100\n0\n0\n1\n"
                            "9\n9\n9\n";
// The spline the earlier list looks at: the last one, so that a shorter input must pull it back.
constexpr int EARLIER_LOOK_AT = 2;

bool finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool moderate(float value) {
    return std::fabs(value) <= 1.0e6f;
}

void checkSpline(const Spline& spline, int key) {
    feedCheck(spline.key == key, "splines are keyed 0 ... splineCount - 1");
    feedCheck(splineFits(spline), "every spline read fits its storage");
    feedCheck(std::isfinite(spline.startTime) && std::isfinite(spline.endTime),
              "every spline read has finite times");
    feedCheck(spline.windowStart == spline.startTime && spline.windowEnd == spline.endTime,
              "every spline read starts with its window on its times");
    feedCheck(std::isfinite(spline.colour[0]) && std::isfinite(spline.colour[1]) &&
                  std::isfinite(spline.colour[2]),
              "every spline read has a finite colour");
    for (int j = 0; j <= spline.lastIndex; ++j) {
        feedCheck(finite(spline.controlPoints[j]), "every control point read is finite");
    }
}

// The list holds exactly the splines counted, and the camera indices point into it.
void checkState(const SplineState& state) {
    feedCheck(state.splineCount >= 0 && state.splineCount <= MAX_SPLINE_COUNT,
              "splineCount stays within 0 ... MAX_SPLINE_COUNT");
    feedCheck(state.cameraSpline == state.splineCount - 1, "the camera rides the last spline");
    feedCheck(state.lookAtSpline >= -1 && state.lookAtSpline < std::max(state.splineCount, 1),
              "the camera looks at a spline of the list");
    for (int k = 0; k < state.splineCount; ++k) {
        const Spline* spline = state.splines.find(k);
        feedCheck(spline != nullptr, "every counted spline is in the list");
        checkSpline(*spline, k);
    }
    feedCheck(state.splines.find(state.splineCount) == nullptr && state.splines.find(-1) == nullptr,
              "the list holds no spline beyond the count");
}

bool sameSpline(const Spline& a, const Spline& b) {
    if (a.order != b.order || a.lastIndex != b.lastIndex || a.resolution != b.resolution ||
        a.startTime != b.startTime || a.endTime != b.endTime || a.visible != b.visible ||
        a.loop != b.loop || std::memcmp(a.colour, b.colour, sizeof a.colour) != 0) {
        return false;
    }
    for (int j = 0; j <= a.lastIndex; ++j) {
        const Vector& p = a.controlPoints[j];
        const Vector& q = b.controlPoints[j];
        if (p.x != q.x || p.y != q.y || p.z != q.z) {
            return false;
        }
    }
    return true;
}

bool sameSplines(const SplineState& a, const SplineState& b) {
    if (a.splineCount != b.splineCount || a.cameraSpline != b.cameraSpline) {
        return false;
    }
    for (int k = 0; k < a.splineCount; ++k) {
        if (!sameSpline(*a.splines.find(k), *b.splines.find(k))) {
            return false;
        }
    }
    return true;
}

// Rides every spline read the way the spline camera does, through a run and past its end. On
// a path of moderate numbers the camera must always get a position it can use.
void ride(SplineState& state) {
    for (int k = 0; k < state.splineCount; ++k) {
        Spline& spline = *state.splines.find(k);
        bool moderatePath = moderate(spline.startTime) && moderate(spline.endTime);
        for (int j = 0; j <= spline.lastIndex; ++j) {
            const Vector& p = spline.controlPoints[j];
            moderatePath = moderatePath && moderate(p.x) && moderate(p.y) && moderate(p.z);
        }
        const float duration = spline.endTime - spline.startTime;
        const float moments[] = {
            spline.startTime - 1.0f,         spline.startTime, spline.startTime + duration / 3,
            spline.startTime + duration / 2, spline.endTime,   spline.endTime + duration / 2};
        for (const float elapsed : moments) {
            const Vector position = splinePosition(spline, elapsed);
            feedCheck(!moderatePath || finite(position),
                      "a path of moderate numbers gives finite positions");
        }
    }
}

void deleteAll(SplineState& state) {
    for (int k = state.splineCount - 1; k >= 0; --k) {
        deleteSpline(state, k);
    }
}

} // namespace

void feedSpline(const std::uint8_t* bytes, std::size_t size) {
    static MemoryFile file("fuzz-spline");
    KeptMessageBoxes messages;

    // The earlier file, read twice: once to keep as it was, once into the list the input will be
    // read into next.
    SplineState earlier;
    SplineState reread;
    file.write(reinterpret_cast<const std::uint8_t*>(EARLIER_FILE), sizeof EARLIER_FILE - 1);
    feedCheck(readSplineFile(earlier, file.path(), messages) &&
                  readSplineFile(reread, file.path(), messages),
              "the earlier file reads");
    reread.lookAtSpline = EARLIER_LOOK_AT;
    messages.clear();

    file.write(bytes, size);
    SplineState fresh;
    const bool readFresh = readSplineFile(fresh, file.path(), messages);
    const std::vector<std::string> freshMessages = messages.texts;
    messages.clear();
    const bool readAgain = readSplineFile(reread, file.path(), messages);

    feedCheck(freshMessages.size() == (readFresh ? 0u : 1u),
              "a read shows one message when it fails and none when it succeeds");
    feedCheck(readAgain == readFresh && messages.texts == freshMessages,
              "a list that held splines gives the same result and messages as an empty one");
    checkState(fresh);
    checkState(reread);
    // A file refused before its first spline (empty, or a count out of range) changes nothing:
    // the earlier list keeps its three splines while the empty one stays empty.
    const bool refused = !readAgain && fresh.splineCount == 0 && reread.splineCount == 3;
    if (refused) {
        feedCheck(fresh.lookAtSpline == 0 && sameSplines(reread, earlier) &&
                      reread.lookAtSpline == EARLIER_LOOK_AT,
                  "a refused file changes nothing");
    } else {
        feedCheck(sameSplines(fresh, reread),
                  "a list that held splines ends with the same splines as an empty one");
        feedCheck(fresh.lookAtSpline == std::min(0, fresh.splineCount - 1) &&
                      reread.lookAtSpline == std::min(EARLIER_LOOK_AT, reread.splineCount - 1),
                  "the look-at spline is pulled back into the list");
    }

    ride(fresh);
    deleteAll(fresh);
    deleteAll(reread);
}
