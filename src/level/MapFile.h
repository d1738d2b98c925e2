// The Quake .map source format as written by level editors: a list of entities, each a set of
// "key" "value" pairs, some holding brushes, each brush a list of plane faces. Reading checks the
// syntax and each face on its own; building solids from the faces is the compiler's job.
#pragma once

#include "math/Vector3d.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every point and texture number of a face that is read lies within ±MAP_NUMBER_LIMIT: a brush
// with a number beyond it is dropped. Levels span a few ten thousand units; the bound keeps every
// product the compiler forms of two coordinates far from overflow. The flags and value a Quake 2
// face may carry after these are not bound by it.
constexpr double MAP_NUMBER_LIMIT = 1.0e6;

// Where something starts in the file: line and column (in bytes) from 1.
struct MapLocation {
    int line = 0;
    int column = 0;
};

struct MapFace {
    // The three points as written; the plane's normal is (p2 − p0) × (p1 − p0), the usual
    // orientation of the format (pointing out of the brush).
    Vector3d points[3];
    std::string texture;
    // Texture axes and offsets. The standard syntax gives only offsets; the reader leaves the axes
    // zero and valveAxes false, and the compiler derives them from the plane. Valve 220 gives them.
    bool valveAxes = false;
    Vector3d uAxis;
    Vector3d vAxis;
    double uOffset = 0.0;
    double vOffset = 0.0;
    double rotation = 0.0;
    // A scale written as 0 reads as 1, as editors and compilers have always taken it.
    double uScale = 1.0;
    double vScale = 1.0;
    MapLocation location;
};

// A brush the reader kept has at least four faces, each through three points that are not
// collinear, and no two faces on the same plane facing the same way.
struct MapBrush {
    std::vector<MapFace> faces;
    MapLocation location;
};

struct MapEntity {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<MapBrush> brushes;
    MapLocation location;

    // The value of the first pair with this key, or nullptr.
    const std::string* value(std::string_view key) const;
    // "classname", or "" when it has none.
    std::string_view className() const;
};

struct MapFile {
    // As the messages name it.
    std::string name;
    std::vector<MapEntity> entities;
};

enum class MessageSeverity { Error, Warning };

// One message of the reader, the compiler or the load, at a place of a file: line and column
// from 1, or 0 when it is about the whole file (a column of 0 alone: about the whole line).
struct MapMessage {
    MessageSeverity severity = MessageSeverity::Warning;
    std::string file;
    int line = 0;
    int column = 0;
    std::string text;

    bool isError() const { return severity == MessageSeverity::Error; }
    bool operator==(const MapMessage&) const = default;
};

// A message at that place of the file (MapLocation{} for the whole file).
MapMessage mapMessage(MessageSeverity severity, const std::string& file, MapLocation at,
                      std::string text);

// The message as compilers print it and editors jump to it:
// "<file>:<line>:<column>: warning: <text>" (or "error:"), "<file>:<line>: ..." without a column
// and "<file>: ..." without a line.
std::string formatMessage(const MapMessage& message);

// Reads the file into map, replacing what it held, and appends the reader's messages. False with an
// error message when the file cannot be opened or its syntax is broken (nothing usable is left
// then); a brush or face that is malformed on its own is dropped with a warning and the rest of the
// level stands.
bool readMapFile(const std::string& path, MapFile& map, std::vector<MapMessage>& messages);
// The same on text already in memory; name is used in the messages.
bool parseMap(std::string_view text, const std::string& name, MapFile& map,
              std::vector<MapMessage>& messages);

// The map as text in the format it was read from: Valve 220 faces for those that carry texture
// axes, standard ones for the rest, numbers written so that they read back exactly. Reading the
// text gives the same map again (locations aside).
std::string writeMap(const MapFile& map);

// The brush of the axis-aligned box from mins to maxs: six faces with their points in the order
// editors write them. With valveAxes its faces carry the texture axes the standard syntax derives
// for their planes, so that both give the same texturing.
MapBrush boxBrush(const Vector3d& mins, const Vector3d& maxs, const std::string& texture,
                  bool valveAxes);
