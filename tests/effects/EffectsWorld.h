// What the effects tests fly through: the built-in level built as start-up builds it (tree,
// leaf index, portals), an open world with nothing to hit, and texture tables.
#pragma once

#include "effects/Particles.h"
#include "render/Texture.h"
#include "world/BuiltInLevel.h"
#include "world/World.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

struct LevelWorld {
    BuiltInLevel level;
    World world;

    LevelWorld() { buildWorld(world, level.polygons, LEVEL_POLYGON_COUNT); }
    LevelTree tree() const { return {*world.root, world.tree}; }

    BspNode& leaf(int id) { return *findLeafNode(world.tree, id); }
    void markAllVisible(bool visible = true) {
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            leaf(id).visible = visible ? 1 : 0;
        }
    }
};

// One small triangle far away, facing away from the origin: a single leaf in which particles
// near the origin never hit anything.
struct OpenWorld {
    World world;

    OpenWorld() {
        const Polygon far = triangle({10000, -5, -5}, {10000, -5, 5}, {10000, 5, 0});
        buildWorld(world, &far, 1);
    }
    LevelTree tree() const { return {*world.root, world.tree}; }
};

// A texture table whose entries carry distinct names and no images (for code that only reads
// the names).
struct NamedTextures {
    Texture table[TEXTURE_COUNT];

    NamedTextures() {
        std::memset(table, 0, sizeof(table));
        for (int i = 0; i < TEXTURE_COUNT; ++i) {
            table[i].glName = 100 + i;
        }
    }
};

// A texture table of real 4 × 4 texture objects in the current GL context, each one colour
// (RGBA bytes).
struct GlTextures {
    Texture table[TEXTURE_COUNT];

    explicit GlTextures(const unsigned char (&rgba)[4] = WHITE) {
        std::memset(table, 0, sizeof(table));
        for (Texture& texture : table) {
            fill(texture, rgba);
        }
    }

    // Replaces one entry's image.
    void fill(Texture& texture, const unsigned char (&rgba)[4]) {
        if (texture.glName == 0) {
            glGenTextures(1, &texture.glName);
        }
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16; ++i) {
            pixels.insert(pixels.end(), rgba, rgba + 4);
        }
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        texture.width = texture.height = 4;
        texture.bitsPerPixel = 32;
    }

    static constexpr unsigned char WHITE[4] = {255, 255, 255, 255};
};
