// A level file for the surface tests: one sealed room whose walls, floor and ceiling each name a
// texture of the test's choice, and TGA images of one colour or of stripes to put beside it.
#pragma once

#include "level/MapFile.h"
#include "textures/TextureFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// The room's inside runs from (0, 0, 0) to (512, 256, 128) in map units, inside 16-unit slabs.
// The player starts at (64, 128, 24), 24 above the floor, facing +x: the middle of the east wall.
struct TestRoom {
    std::string floor = "floor";
    std::string ceiling = "ceiling";
    std::string west = "wall";
    std::string east = "wall";
    std::string south = "wall";
    std::string north = "wall";
    // More world brushes inside the room, and more entities (brush entities among them).
    std::vector<MapBrush> inside;
    std::vector<MapEntity> entities;
    // The worldspawn's ambient light, the keys it holds besides, and whether the room has its
    // light.
    std::string minimumLight = "96";
    std::vector<std::pair<std::string, std::string>> worldKeys;
    bool lit = true;

    std::string text() const {
        MapFile map;
        MapEntity& world = map.entities.emplace_back();
        world.keys = {{"classname", "worldspawn"}, {"_minlight", minimumLight}};
        world.keys.insert(world.keys.end(), worldKeys.begin(), worldKeys.end());
        world.brushes = {
            boxBrush({-16, -16, -16}, {528, 272, 0}, floor, false),
            boxBrush({-16, -16, 128}, {528, 272, 144}, ceiling, false),
            boxBrush({-16, -16, 0}, {0, 272, 128}, west, false),
            boxBrush({512, -16, 0}, {528, 272, 128}, east, false),
            boxBrush({0, -16, 0}, {512, 0, 128}, south, false),
            boxBrush({0, 256, 0}, {512, 272, 128}, north, false),
        };
        world.brushes.insert(world.brushes.end(), inside.begin(), inside.end());
        map.entities.push_back(
            {{{"classname", "info_player_start"}, {"origin", "64 128 24"}, {"angle", "0"}},
             {},
             {}});
        if (lit) {
            map.entities.push_back(
                {{{"classname", "light"}, {"origin", "384 128 64"}, {"light", "600"}}, {}, {}});
        }
        map.entities.insert(map.entities.end(), entities.begin(), entities.end());
        return writeMap(map);
    }
};

// A 24-bit TGA of one colour.
inline Bytes solidImage(int width, int height, std::uint8_t red, std::uint8_t green,
                        std::uint8_t blue) {
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {blue, green, red});
    }
    return tgaFile(width, height, 24, pixels);
}

// A square 24-bit TGA of two upright stripes: black on the left half, white on the right.
inline Bytes stripedImage(int size) {
    Bytes pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t value = x < size / 2 ? 0 : 255;
            pixels.insert(pixels.end(), {value, value, value});
        }
    }
    return tgaFile(size, size, 24, pixels);
}
