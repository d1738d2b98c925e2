// makelevel [file]: writes the engine's own level file, "rooms.map" unless another file is named.
//
// A grid of rooms of different heights, joined by corridors through the solid between them: a
// maze of corridors that reaches every room, and some more for loops. Each room has one of four
// furnishings: four pillars; a raised corner platform with stairs up to it; a dais with a step
// around it; a basin of water inside a rim. Some rooms are open to the sky. Every room has a few
// lights, some of them coloured, and most corridors one more. The player starts in the first
// room, facing the corridor east. Map units, z up; every brush is an axis-aligned box on whole
// units, and a fixed seed makes the same file every run.
#include "level/MapFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int COLUMNS = 8;
constexpr int ROWS = 6;
// A room's floor is ROOM × ROOM; the solid between two rooms, which corridors cross, is GAP.
constexpr double ROOM = 448.0;
constexpr double GAP = 192.0;
constexpr double PITCH = ROOM + GAP;
constexpr double SLAB = 16.0;
// Every wall rises to TOP; a room's ceiling hangs from there down to its own height.
constexpr double TOP = 416.0;
constexpr double ROOM_HEIGHTS[] = {192.0, 224.0, 256.0, 320.0, 384.0};
constexpr double CORRIDOR_WIDTH = 96.0;
constexpr double CORRIDOR_HEIGHT = 128.0;
constexpr std::uint32_t SEED = 16;

// The seeded generator's raw numbers only: the standard distributions differ between libraries.
class Dice {
public:
    int below(int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 engine{SEED};
};

std::string number(double value) {
    return std::to_string(static_cast<long>(value));
}

std::string point(double x, double y, double z) {
    return number(x) + " " + number(y) + " " + number(z);
}

class LevelWriter {
public:
    LevelWriter() {
        MapEntity& world = map.entities.emplace_back();
        world.keys = {
            {"classname", "worldspawn"}, {"message", "sandrel rooms"}, {"_minlight", "12"}};
    }

    void box(const Vector3d& mins, const Vector3d& maxs, const std::string& texture) {
        map.entities[0].brushes.push_back(boxBrush(mins, maxs, texture, false));
    }
    // The last box's face: 0 −x, 1 −y, 2 −z, 3 +z, 4 +y, 5 +x.
    void retexture(int face, const std::string& texture) {
        map.entities[0].brushes.back().faces[face].texture = texture;
    }

    void entity(std::vector<std::pair<std::string, std::string>> keys) {
        map.entities.emplace_back().keys = std::move(keys);
    }

    void light(double x, double y, double z, int value, const char* colour) {
        std::vector<std::pair<std::string, std::string>> keys{
            {"classname", "light"}, {"origin", point(x, y, z)}, {"light", std::to_string(value)}};
        if (colour) {
            keys.emplace_back("_color", colour);
        }
        entity(std::move(keys));
    }

    MapFile map;
};

struct Room {
    double x;
    double y;
    double height;
    int furnishing;
    bool sky;
};

// Doors between neighbours: east[i][j] joins room (i, j) to (i + 1, j), north[i][j] to (i, j + 1).
struct Doors {
    bool east[COLUMNS][ROWS] = {};
    bool north[COLUMNS][ROWS] = {};
};

// A depth-first maze over the rooms from the first one, so every room is reached, then a third of
// the other walls opened too, for loops.
Doors carveDoors(Dice& dice) {
    Doors doors;
    bool seen[COLUMNS][ROWS] = {};
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0][0] = true;
    // The start looks east: that corridor is always open.
    doors.east[0][0] = true;
    seen[1][0] = true;
    stack.emplace_back(1, 0);
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int ni = i + di;
            const int nj = j + dj;
            if (ni >= 0 && ni < COLUMNS && nj >= 0 && nj < ROWS && !seen[ni][nj]) {
                next.emplace_back(ni, nj);
            }
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [ni, nj] = next[static_cast<std::size_t>(dice.below(int(next.size())))];
        if (ni != i) {
            doors.east[std::min(i, ni)][j] = true;
        } else {
            doors.north[i][std::min(j, nj)] = true;
        }
        seen[ni][nj] = true;
        stack.emplace_back(ni, nj);
    }
    for (int i = 0; i < COLUMNS; ++i) {
        for (int j = 0; j < ROWS; ++j) {
            if (i + 1 < COLUMNS && !doors.east[i][j] && dice.chance(33)) {
                doors.east[i][j] = true;
            }
            if (j + 1 < ROWS && !doors.north[i][j] && dice.chance(33)) {
                doors.north[i][j] = true;
            }
        }
    }
    return doors;
}

// The solid between two rooms along one axis (along = 0: the strip runs along x), from lo to hi
// on that axis and across from a to b, with a corridor through its middle when open.
void strip(LevelWriter& level, int along, double lo, double hi, double a, double b, bool open,
           Dice& dice) {
    const auto boxAlong = [&](double l, double h, double z0, double z1) {
        if (along == 0) {
            level.box({l, a, z0}, {h, b, z1}, "wall1");
        } else {
            level.box({a, l, z0}, {b, h, z1}, "wall1");
        }
    };
    if (!open) {
        boxAlong(lo, hi, 0, TOP);
        return;
    }
    const double middle = 0.5 * (lo + hi);
    const double door0 = middle - CORRIDOR_WIDTH / 2;
    const double door1 = middle + CORRIDOR_WIDTH / 2;
    boxAlong(lo, door0, 0, TOP);
    boxAlong(door1, hi, 0, TOP);
    boxAlong(door0, door1, CORRIDOR_HEIGHT, TOP);
    level.retexture(2, "ceiling2");
    if (dice.chance(60)) {
        const double across = 0.5 * (a + b);
        const double x = along == 0 ? middle : across;
        const double y = along == 0 ? across : middle;
        level.light(x, y, CORRIDOR_HEIGHT - 24, 160, dice.chance(50) ? "255 220 160" : nullptr);
    }
}

const char* const COLOURS[] = {"255 180 120", "140 180 255", "255 90 60", "120 255 160",
                               "255 240 200"};

void furnish(LevelWriter& level, const Room& room, Dice& dice) {
    const double x = room.x;
    const double y = room.y;
    const double cx = x + ROOM / 2;
    const double cy = y + ROOM / 2;
    const double h = room.height;
    const auto colour = [&]() -> const char* {
        return dice.chance(40) ? COLOURS[dice.below(5)] : nullptr;
    };
    switch (room.furnishing) {
    case 0: // four pillars, a light between each two
        for (const double dx : {-112.0, 112.0}) {
            for (const double dy : {-112.0, 112.0}) {
                level.box({cx + dx - 24, cy + dy - 24, 0}, {cx + dx + 24, cy + dy + 24, h},
                          "pillar1");
            }
        }
        level.light(cx, cy - 112, h - 48, 300, colour());
        level.light(cx, cy + 112, h - 48, 300, colour());
        level.light(cx - 160, cy, 96, 200, colour());
        break;
    case 1: { // a platform in a corner, four steps up to it along x, a pillar in the middle
        const bool east = dice.chance(50);
        const bool north = dice.chance(50);
        const double px0 = east ? x + ROOM - 160 : x;
        const double py0 = north ? y + ROOM - 160 : y;
        level.box({px0, py0, 0}, {px0 + 160, py0 + 160, 80}, "platform1");
        for (int step = 0; step < 4; ++step) {
            const double top = 64.0 - 16.0 * step;
            const double sx0 = east ? px0 - 32.0 * (step + 1) : px0 + 160 + 32.0 * step;
            level.box({sx0, py0 + 32, 0}, {sx0 + 32, py0 + 128, top}, "step1");
        }
        level.box({cx - 24, cy - 24, 0}, {cx + 24, cy + 24, h}, "pillar1");
        level.light(px0 + 80, py0 + 80, std::min(h - 32, 80.0 + 96.0), 250, colour());
        level.light(east ? x + 96 : x + ROOM - 96, north ? y + 96 : y + ROOM - 96, h - 48, 300,
                    colour());
        level.light(cx, cy, h - 32, 150, colour());
        break;
    }
    case 2: // a dais with a step around it and a light over it
        level.box({cx - 128, cy - 128, 0}, {cx + 128, cy + 128, 16}, "step1");
        level.box({cx - 96, cy - 96, 16}, {cx + 96, cy + 96, 40}, "platform1");
        level.light(cx, cy, 40 + 72, 280, colour());
        level.light(x + 64, y + 64, h - 40, 220, colour());
        level.light(x + ROOM - 64, y + ROOM - 64, h - 40, 220, colour());
        level.light(x + 64, y + ROOM - 64, h - 40, 220, colour());
        break;
    default: // water in a basin: a rim of four low walls around a liquid box
        level.box({cx - 144, cy - 144, 0}, {cx + 144, cy - 128, 24}, "wall2");
        level.box({cx - 144, cy + 128, 0}, {cx + 144, cy + 144, 24}, "wall2");
        level.box({cx - 144, cy - 128, 0}, {cx - 128, cy + 128, 24}, "wall2");
        level.box({cx + 128, cy - 128, 0}, {cx + 144, cy + 128, 24}, "wall2");
        level.box({cx - 128, cy - 128, 0}, {cx + 128, cy + 128, 16}, "*water1");
        level.light(cx - 176, cy, h - 48, 260, "160 200 255");
        level.light(cx + 176, cy, h - 48, 260, colour());
        break;
    }
}

MapFile makeLevel() {
    Dice dice;
    LevelWriter level;
    const double width = GAP + COLUMNS * PITCH;
    const double depth = GAP + ROWS * PITCH;
    level.box({0, 0, -SLAB}, {width, depth, 0}, "floor1");
    level.box({0, 0, TOP}, {width, depth, TOP + SLAB}, "ceiling1");

    const Doors doors = carveDoors(dice);
    // The solid around and between the rooms: a block where four strips meet, then the strips.
    for (int i = 0; i <= COLUMNS; ++i) {
        for (int j = 0; j <= ROWS; ++j) {
            level.box({i * PITCH, j * PITCH, 0}, {i * PITCH + GAP, j * PITCH + GAP, TOP}, "wall1");
        }
    }
    for (int i = 0; i <= COLUMNS; ++i) {
        for (int j = 0; j < ROWS; ++j) {
            const bool open = i > 0 && i < COLUMNS && doors.east[i - 1][j];
            strip(level, 1, j * PITCH + GAP, (j + 1) * PITCH, i * PITCH, i * PITCH + GAP, open,
                  dice);
        }
    }
    for (int j = 0; j <= ROWS; ++j) {
        for (int i = 0; i < COLUMNS; ++i) {
            const bool open = j > 0 && j < ROWS && doors.north[i][j - 1];
            strip(level, 0, i * PITCH + GAP, (i + 1) * PITCH, j * PITCH, j * PITCH + GAP, open,
                  dice);
        }
    }

    for (int i = 0; i < COLUMNS; ++i) {
        for (int j = 0; j < ROWS; ++j) {
            Room room{GAP + i * PITCH, GAP + j * PITCH, ROOM_HEIGHTS[dice.below(5)], dice.below(4),
                      dice.chance(12)};
            // The start stands in the middle of the first room: no pillar or dais there.
            if (i == 0 && j == 0) {
                room.furnishing = 0;
                room.sky = false;
            }
            if (room.height < TOP) {
                level.box({room.x, room.y, room.height}, {room.x + ROOM, room.y + ROOM, TOP},
                          dice.chance(50) ? "ceiling1" : "ceiling2");
                if (room.sky) {
                    level.retexture(2, "sky1");
                }
            }
            furnish(level, room, dice);
        }
    }

    level.entity({{"classname", "info_player_start"},
                  {"origin", point(GAP + ROOM / 2, GAP + ROOM / 2, 24)},
                  {"angle", "0"}});
    return level.map;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "rooms.map";
    const std::string text =
        "// sandrel rooms: written by tools/makelevel.\n" + writeMap(makeLevel());
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
        std::fprintf(stderr, "makelevel: could not write %s\n", path);
        return 1;
    }
    return 0;
}
