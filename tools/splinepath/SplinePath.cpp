// splinepath: writes default.spn, the camera tour of the built-in level.
//
//     splinepath [output]        (default: assets/run/default.spn)
//
// Two closed quadratic paths that run in step: spline 0 is what the camera looks at, spline 1
// (the last, so the one the camera rides) flies from room A along the south side of the corridor,
// north through the passage, once round room D, back through the passage and along the high
// north side of the corridor into room A. Each path is given as a ring of points; the file gets
// the ring closed by its midpoint, so every run ends where the next begins, with the same
// direction and speed.
#include <cstdio>
#include <vector>

namespace {

struct Point {
    float x, y, z;
};

// The camera's ring, one point per stretch of about 30 units. Walls: room A x −80…20,
// z −60…60; corridor x 20…170, z −40…40; passage x 100…120, z 40…80; room D x 60…160,
// z 80…160; floor at y −10, flat ceilings at y 10, the roof over |z| < 40 rising to 40.
const std::vector<Point> CAMERA_RING = {
    {-50, 0, 25},  {-58, 0, -10}, {-40, 2, -42}, {-10, 3, -48}, {12, 5, -28}, {38, 6, -15},
    {68, 6, -15},  {95, 4, -8},   {106, 1, 18},  {106, 0, 48},  {107, 0, 72}, {112, 0, 97},
    {136, 0, 108}, {146, 1, 132}, {124, 2, 150}, {88, 2, 148},  {70, 0, 126}, {82, 0, 100},
    {107, 0, 91},  {114, 0, 70},  {114, 0, 48},  {112, 6, 22},  {88, 14, 14}, {58, 16, 14},
    {28, 14, 14},  {0, 8, 30},    {-28, 4, 38},
};

// What the camera looks at on each stretch: the fountain in room A, ahead along the corridor,
// into room D, round its middle, and back towards room A.
const std::vector<Point> LOOK_AT_RING = {
    {0, -3, -30},   {0, -3, -30},   {0, -3, -30},   {0, -3, -30},   {40, 2, -20},   {90, 2, -15},
    {120, 0, -10},  {110, 0, 20},   {110, 0, 60},   {110, 0, 100},  {110, 0, 120},  {115, -2, 120},
    {110, -2, 122}, {108, -2, 122}, {110, -2, 120}, {112, -2, 120}, {110, -2, 118}, {112, 0, 110},
    {112, 0, 80},   {113, 0, 50},   {110, 4, 20},   {80, 10, 10},   {40, 10, 8},    {10, 5, 5},
    {0, -3, -30},   {0, -3, -30},   {0, -3, -30},
};

// Both paths: the first run from 4 s to 64 s after start-up, then again and again.
constexpr float START_TIME = 4000.0f;
constexpr float END_TIME = 64000.0f;
constexpr int ORDER = 3;
constexpr int RESOLUTION = 200;

void writeSpline(std::FILE* out, const std::vector<Point>& ring, const float colour[3]) {
    const Point& first = ring.front();
    const Point& last = ring.back();
    const Point joint = {(first.x + last.x) / 2, (first.y + last.y) / 2, (first.z + last.z) / 2};
    std::vector<Point> points = {joint};
    points.insert(points.end(), ring.begin(), ring.end());
    points.push_back(joint);

    std::fprintf(out, "1\n1\n%d\n%d\n%d\n", ORDER, static_cast<int>(points.size()) - 1, RESOLUTION);
    std::fprintf(out, "%g\n%g\n%g\n%g\n%g\n", START_TIME, END_TIME, colour[0], colour[1],
                 colour[2]);
    for (const Point& p : points) {
        std::fprintf(out, "%g\n%g\n%g\n", p.x, p.y, p.z);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "assets/run/default.spn";
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "splinepath: cannot write %s\n", path);
        return 1;
    }
    const float yellow[3] = {1, 1, 0};
    const float cyan[3] = {0, 1, 1};
    std::fprintf(out, "2\n");
    writeSpline(out, LOOK_AT_RING, yellow);
    writeSpline(out, CAMERA_RING, cyan);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "splinepath: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
