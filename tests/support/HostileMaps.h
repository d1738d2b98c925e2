// Level files made to cost the level compiler as much as a file can: brushes that do not close,
// brushes as wide as the reader allows, brushes of thousands of faces, tens of thousands of small
// brushes, and files that bend the syntax (line ends, a byte order mark, quoted names, numbers
// no double holds). Every one is built here as text, so that the tests and the benchmarks read
// the same files and nothing large is kept in the tree.
#pragma once

#include "level/MapFile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace hostile {

// Thickness of the walls of the sealed rooms below.
inline constexpr double WALL = 16.0;

// A room sealed by six box brushes whose inside runs from -half to half along x and y and from 0
// to height along z, with more world brushes inside it and a start at start.
inline MapFile sealedRoom(double half, double height, std::vector<MapBrush> inside,
                          const std::string& start) {
    MapFile map;
    MapEntity& world = map.entities.emplace_back();
    world.keys = {{"classname", "worldspawn"}};
    const double h = half;
    const double outer = half + WALL;
    world.brushes = {
        boxBrush({-outer, -outer, -WALL}, {outer, outer, 0}, "floor", false),
        boxBrush({-outer, -outer, height}, {outer, outer, height + WALL}, "ceiling", false),
        boxBrush({-outer, -h, 0}, {-h, h, height}, "wall", false),
        boxBrush({h, -h, 0}, {outer, h, height}, "wall", false),
        boxBrush({-outer, -outer, 0}, {outer, -h, height}, "wall", false),
        boxBrush({-outer, h, 0}, {outer, outer, height}, "wall", false),
    };
    for (MapBrush& brush : inside) {
        world.brushes.push_back(std::move(brush));
    }
    map.entities.push_back({{{"classname", "info_player_start"}, {"origin", start}}, {}, {}});
    return map;
}

// A face on the plane through point with the given outward normal, its points in the order
// editors write them.
inline MapFace planeFace(const Vector3d& normal, const Vector3d& point,
                         const std::string& texture) {
    // Two directions in the plane with a × b = −normal.
    const Vector3d helper = std::fabs(normal.z) < 0.9 ? Vector3d{0, 0, 1} : Vector3d{1, 0, 0};
    const Vector3d a = normalized(cross(normal, helper));
    const Vector3d b = cross(a, normal);
    MapFace face;
    face.points[0] = point;
    face.points[1] = point + a * 64.0;
    face.points[2] = point + b * 64.0;
    face.texture = texture;
    return face;
}

// A tunnel of four walls running diagonally across a room, with no ends: its faces bound no
// finite volume, and along the diagonal they reach beyond the room both ways. It is the room's
// last brush.
inline MapFile openBrush() {
    const double r = std::numbers::sqrt2 / 2.0;
    MapBrush tunnel;
    tunnel.faces = {
        planeFace({0, 0, 1}, {0, 0, 96}, "tunnel"),
        planeFace({0, 0, -1}, {0, 0, 32}, "tunnel"),
        planeFace({r, -r, 0}, {32, -32, 0}, "tunnel"),
        planeFace({-r, r, 0}, {-32, 32, 0}, "tunnel"),
    };
    return sealedRoom(512, 256, {tunnel}, "-256 256 24");
}

// A slab as wide as the reader allows, in a room as wide.
inline MapFile hugeSlab() {
    // Room for the points a box writes one unit beyond its corners.
    const double half = MAP_NUMBER_LIMIT - 2.0 * WALL;
    const double slab = half - 1024;
    return sealedRoom(
        half, 4096, {boxBrush({-slab, -slab, 1024}, {slab, slab, 1040}, "slab", false)}, "0 0 24");
}

// One convex brush of the given number of faces, each tangent to a sphere of radius 1024 at a
// point of a Fibonacci spiral, floating in a room.
inline MapFile facetedBrush(int faces) {
    const double radius = 1024.0;
    const Vector3d centre{0, 0, 1536};
    MapBrush ball;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < faces; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / faces;
        const double ring = std::sqrt(1.0 - z * z);
        const Vector3d n{ring * std::cos(golden * i), ring * std::sin(golden * i), z};
        ball.faces.push_back(planeFace(n, centre + n * radius, "ball"));
    }
    return sealedRoom(2048, 3072, {ball}, "-1536 -1536 24");
}

// Unit cubes two units apart, count of them in a block, in a room around the block.
inline MapFile spacedCubes(int count) {
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(count))));
    std::vector<MapBrush> cubes;
    cubes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vector3d at{2.0 * (i % side), 2.0 * (i / side % side),
                          64.0 + 2.0 * (i / side / side)};
        cubes.push_back(boxBrush(at, at + Vector3d{1, 1, 1}, "cube", false));
    }
    const double half = 2.0 * side + 256.0;
    return sealedRoom(half, 2.0 * side + 256.0, std::move(cubes), "-128 -128 24");
}

// The room of the other files, plainly.
inline MapFile plainRoom(const std::string& start) {
    return sealedRoom(256, 128, {boxBrush({-32, -32, 0}, {32, 32, 64}, "pillar", false)}, start);
}

// Every line end a lone carriage return.
inline std::string carriageReturns(std::string text) {
    for (char& c : text) {
        c = c == '\n' ? '\r' : c;
    }
    return text;
}

// Texture names written in quotes, as some editors do: the word after each face's last point.
inline std::string quotedTextures(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t lineEnd = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, lineEnd - at);
        const size_t lastPoint = line.rfind(") ");
        if (!line.empty() && line[0] == '(' && lastPoint != std::string::npos) {
            const size_t name = lastPoint + 2;
            const size_t nameEnd = line.find(' ', name);
            line = line.substr(0, name) + '"' + line.substr(name, nameEnd - name) + '"' +
                   line.substr(nameEnd);
        }
        out += line + (lineEnd < text.size() ? "\n" : "");
        at = lineEnd + 1;
    }
    return out;
}

struct HostileFile {
    std::string name;
    // Builds the file's text (some take a while: they are built when they are read).
    std::function<std::string()> text;
};

// The room with a start whose values no double holds ("angle" 1e39) and a light beyond it
// ("origin" 1e300 0 0).
inline std::string nonFiniteValues() {
    MapFile map = plainRoom("-128 -128 24");
    map.entities[1].keys.emplace_back("angle", "1e39");
    map.entities.push_back({{{"classname", "light"}, {"origin", "1e300 0 0"}}, {}, {}});
    return writeMap(map);
}

// Every file of the set, by name.
inline std::vector<HostileFile> hostileFiles() {
    const std::string start = "-128 -128 24";
    return {
        {"open_brush.map", [] { return writeMap(openBrush()); }},
        {"huge_slab.map", [] { return writeMap(hugeSlab()); }},
        {"faceted_1000.map", [] { return writeMap(facetedBrush(1000)); }},
        {"faceted_8000.map", [] { return writeMap(facetedBrush(8000)); }},
        {"cubes_10000.map", [] { return writeMap(spacedCubes(10000)); }},
        {"cr_only.map", [=] { return carriageReturns(writeMap(plainRoom(start))); }},
        {"byte_order_mark.map", [=] { return "\xEF\xBB\xBF" + writeMap(plainRoom(start)); }},
        {"quoted_names.map", [=] { return quotedTextures(writeMap(plainRoom(start))); }},
        {"non_finite.map", [] { return nonFiniteValues(); }},
        {"start_in_solid.map", [] { return writeMap(plainRoom("0 0 32")); }},
        {"start_outside.map", [] { return writeMap(plainRoom("0 0 4096")); }},
    };
}

} // namespace hostile
