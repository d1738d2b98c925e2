// The procedural images: the texture table's four level surfaces and six effect images, the
// liquids and the sky of level files, and the colour helpers they share.
#include "Images.h"

#include "Noise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int SURFACE_SIZE = 256;
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// ---- Colour helpers ----

Color scaled(Color color, float factor) {
    return {color.r * factor, color.g * factor, color.b * factor, color.a};
}

Color blend(const Color& a, const Color& b, float t) {
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}

// Position of a pixel centre in an effect image, in polar form about the middle: radius 1
// touches the border.
struct Polar {
    float radius;
    float angle;
};

Polar polarAt(const Image& image, int x, int y) {
    const float px = (x + 0.5f) / image.width * 2.0f - 1.0f;
    const float py = (y + 0.5f) / image.height * 2.0f - 1.0f;
    return {std::sqrt(px * px + py * py), std::atan2(py, px)};
}

// A bright flame colour from white (heat 1) over yellow and orange to dark red (heat 0).
Color flameColor(float heat) {
    const Color white{1.0f, 0.98f, 0.90f, 1.0f};
    const Color yellow{1.0f, 0.82f, 0.30f, 1.0f};
    const Color orange{1.0f, 0.45f, 0.08f, 1.0f};
    const Color red{0.55f, 0.10f, 0.02f, 1.0f};
    if (heat > 0.66f) {
        return blend(yellow, white, (heat - 0.66f) / 0.34f);
    }
    if (heat > 0.33f) {
        return blend(orange, yellow, (heat - 0.33f) / 0.33f);
    }
    return blend(red, orange, heat / 0.33f);
}

} // namespace

// ---- Level surfaces ----

// Square stone tiles in a checkerboard of cream marble and grey-green slate, with bevelled edges
// and dark grout.
Image makeFloorImage() {
    constexpr int TILE = 64;
    constexpr float GROUT = 2.0f;
    constexpr float BEVEL = 5.0f;
    const Noise veins(101);
    const Noise grain(102);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const int column = x / TILE;
            const int row = y / TILE;
            const float localX = x % TILE + 0.5f;
            const float localY = y % TILE + 0.5f;
            const float edge = std::min({localX, localY, TILE - localX, TILE - localY});
            const float fine = grain.fractal(u, v, 32, 32, 3);
            if (edge < GROUT) {
                image.at(x, y) = scaled({0.24f, 0.23f, 0.21f, 1.0f}, 0.8f + 0.4f * fine);
                continue;
            }
            const bool light = (column + row) % 2 == 0;
            const float variation = 0.92f + 0.12f * random01(103, column, row);
            Color stone =
                light ? Color{0.84f, 0.79f, 0.69f, 1.0f} : Color{0.42f, 0.47f, 0.44f, 1.0f};
            // Veins: thin dark lines where a warped sine wave crosses zero.
            const float warp = veins.fractal(u, v, 4, 4, 5);
            const float wave = std::sin((u * 3.0f + v * 2.0f + warp * 3.5f) * TWO_PI);
            const float vein = 1.0f - smoothstep(0.0f, 0.12f, std::abs(wave));
            stone = scaled(stone, variation * (0.9f + 0.2f * fine) * (1.0f - 0.35f * vein));
            // Bevel: lit from the top left.
            if (edge < BEVEL) {
                const float towardsEdge = 1.0f - (edge - GROUT) / (BEVEL - GROUT);
                const bool litSide = edge == localX || edge == localY;
                stone = scaled(stone, 1.0f + (litSide ? 0.18f : -0.28f) * towardsEdge);
            }
            image.at(x, y) = stone;
        }
    }
    return image;
}

// Wooden ceiling boards: eight planks across, each made of two boards half the image long with
// dark joints, grain streaks and two nails at every joint. Each plank has its joints at its own
// place along it.
Image makeRoofImage() {
    constexpr int PLANK = 32;
    constexpr int PLANKS = SURFACE_SIZE / PLANK;
    constexpr int BOARD = SURFACE_SIZE / 2;
    const Noise grain(201);
    const Noise knots(202);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        const int plank = y / PLANK;
        const float localY = y % PLANK + 0.5f;
        const int joint = static_cast<int>(random01(203, plank) * SURFACE_SIZE);
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const int fromJoint = ((x - joint) % SURFACE_SIZE + SURFACE_SIZE) % SURFACE_SIZE;
            const int board = plank * 2 + fromJoint / BOARD;
            const float gap = std::min(localY, PLANK - localY);
            if (gap < 1.5f) {
                image.at(x, y) = {0.10f, 0.06f, 0.03f, 1.0f};
                continue;
            }
            const int alongBoard = fromJoint % BOARD;
            if (alongBoard < 2 || alongBoard > BOARD - 2) {
                image.at(x, y) = {0.13f, 0.08f, 0.04f, 1.0f};
                continue;
            }
            // Grain: long streaks along the boards, bent by low-frequency noise.
            const float bend = grain.fractal(u, v, 2, PLANKS * 2, 3);
            const float streak =
                0.5f +
                0.5f * std::sin((v * PLANKS * 6.0f + bend * 5.0f + random01(204, board) * 7.0f) *
                                TWO_PI);
            const float fibre = grain.fractal(u, v, 8, 128, 2);
            const float knot = smoothstep(0.72f, 0.85f, knots.fractal(u, v, 8, 8, 3));
            const float tone = 0.82f + 0.3f * random01(205, board);
            Color wood{0.58f * tone, 0.38f * tone, 0.21f * tone, 1.0f};
            wood = scaled(wood,
                          (0.78f + 0.22f * streak) * (0.9f + 0.2f * fibre) * (1.0f - 0.4f * knot));
            // Rounded plank edges catch less light.
            wood = scaled(wood, 0.75f + 0.25f * smoothstep(1.5f, 5.0f, gap));
            image.at(x, y) = wood;
        }
    }
    // Nail heads beside every joint.
    for (int plank = 0; plank < PLANKS; ++plank) {
        const int joint = static_cast<int>(random01(203, plank) * SURFACE_SIZE);
        for (const int side : {-5, 5, BOARD - 5, BOARD + 5}) {
            const int centreX = joint + side;
            const int centreY = plank * PLANK + PLANK / 2;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    if (distance > 2.2f) {
                        continue;
                    }
                    const int x = ((centreX + dx) % SURFACE_SIZE + SURFACE_SIZE) % SURFACE_SIZE;
                    image.at(x, centreY + dy) = dx + dy < 0 ? Color{0.45f, 0.44f, 0.42f, 1.0f}
                                                            : Color{0.18f, 0.18f, 0.18f, 1.0f};
                }
            }
        }
    }
    return image;
}

// Red bricks in running bond, 64 x 32 texels each, with light mortar joints.
Image makeWallImage() {
    constexpr int BRICK_WIDTH = 64;
    constexpr int BRICK_HEIGHT = 32;
    constexpr float MORTAR = 2.5f;
    const Noise speckle(301);
    const Noise patches(302);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        const int row = y / BRICK_HEIGHT;
        const int offset = row % 2 == 0 ? 0 : BRICK_WIDTH / 2;
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const int shifted = (x + offset) % SURFACE_SIZE;
            const int column = shifted / BRICK_WIDTH;
            const float localX = shifted % BRICK_WIDTH + 0.5f;
            const float localY = y % BRICK_HEIGHT + 0.5f;
            const float edge =
                std::min({localX, localY, BRICK_WIDTH - localX, BRICK_HEIGHT - localY});
            const float grit = speckle.fractal(u, v, 64, 64, 2);
            if (edge < MORTAR) {
                image.at(x, y) = scaled({0.66f, 0.63f, 0.58f, 1.0f}, 0.85f + 0.3f * grit);
                continue;
            }
            const float hue = random01(303, column, row);
            const float tone = 0.8f + 0.3f * random01(304, column, row);
            Color brick = blend({0.62f, 0.25f, 0.16f, 1.0f}, {0.55f, 0.32f, 0.20f, 1.0f}, hue);
            const float soot = smoothstep(0.55f, 0.8f, patches.fractal(u, v, 4, 4, 4));
            brick = scaled(brick, tone * (0.8f + 0.35f * grit) * (1.0f - 0.35f * soot));
            // Worn, rounded brick edges.
            brick = scaled(brick, 0.78f + 0.22f * smoothstep(MORTAR, MORTAR + 4.0f, edge));
            image.at(x, y) = brick;
        }
    }
    return image;
}

// Terracotta roof tiles laid as fish scales: rows of rounded tiles, each row half a tile across
// from the next, every tile's lower rim overlapping the row below it and casting a shadow on it.
Image makeTileImage() {
    constexpr int TILE_WIDTH = 32;
    constexpr int ROW_HEIGHT = 32;
    constexpr float RADIUS = TILE_WIDTH / 2.0f;
    constexpr int ROWS = SURFACE_SIZE / ROW_HEIGHT;
    const Noise clay(401);
    // Lower edge of the tile of a row that covers column x: a half circle below a straight part.
    const auto rimOf = [&](int row, float x, float& centreX) {
        const float offset = row % 2 == 0 ? 0.0f : RADIUS;
        const float column = std::floor((x - offset) / TILE_WIDTH);
        centreX = offset + column * TILE_WIDTH + RADIUS;
        const float dx = x - centreX;
        return row * ROW_HEIGHT + RADIUS + std::sqrt(std::max(0.0f, RADIUS * RADIUS - dx * dx));
    };
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            // The visible tile is the highest row whose rim lies below this texel.
            int row = static_cast<int>(py / ROW_HEIGHT) - 1;
            float centreX = 0.0f;
            while (rimOf(row, px, centreX) < py) {
                ++row;
            }
            float aboveCentre = 0.0f;
            const float rimAbove = rimOf(row - 1, px, aboveCentre);
            const float rim = rimOf(row, px, centreX);
            const float dx = px - centreX;
            const int wrappedRow = ((row % ROWS) + ROWS) % ROWS;
            const int column = ((static_cast<int>(std::floor(centreX / TILE_WIDTH)) % 8) + 8) % 8;
            const float u = px / image.width;
            const float v = py / image.height;
            const float tone = 0.85f + 0.25f * random01(402, column, wrappedRow);
            Color tile = blend({0.72f, 0.34f, 0.20f, 1.0f}, {0.62f, 0.30f, 0.22f, 1.0f},
                               random01(403, column, wrappedRow));
            tile = scaled(tile, tone * (0.85f + 0.3f * clay.fractal(u, v, 32, 32, 3)));
            // Curved across: the middle of a tile faces the light.
            tile = scaled(tile, 0.7f + 0.3f * std::cos(dx / RADIUS * 1.3f));
            // Shadow under the rim of the row above, and the dark rim itself.
            tile = scaled(tile, 0.45f + 0.55f * smoothstep(0.0f, 9.0f, py - rimAbove));
            tile = scaled(tile, 0.55f + 0.45f * smoothstep(0.0f, 2.0f, rim - py));
            image.at(x, y) = tile;
        }
    }
    return image;
}

// ---- Liquids and sky of level files ----

// Ripples: bright lines where a sine of noise-warped distance crosses zero, as light focused by
// a moving surface throws on the bottom.
float caustics(const Noise& warp, float u, float v, float rings) {
    const float bent = warp.fractal(u, v, 4, 4, 4);
    const float wave = std::sin((bent * rings + 0.5f * warp.fractal(v, u, 8, 8, 2)) * TWO_PI);
    return 1.0f - smoothstep(0.0f, 0.35f, std::abs(wave));
}

// Deep blue-green water with pale ripples of light.
Image makeWaterImage() {
    const Noise warp(1001);
    const Noise depth(1002);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const Color deep = blend({0.05f, 0.16f, 0.30f, 1.0f}, {0.08f, 0.30f, 0.38f, 1.0f},
                                     depth.fractal(u, v, 4, 4, 3));
            image.at(x, y) =
                blend(deep, {0.55f, 0.78f, 0.85f, 1.0f}, 0.55f * caustics(warp, u, v, 5.0f));
        }
    }
    return image;
}

// Murky green slime with pale bubbles and slicks.
Image makeSlimeImage() {
    const Noise warp(1101);
    const Noise murk(1102);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float thick = murk.fractal(u, v, 8, 8, 4);
            Color slime = blend({0.10f, 0.22f, 0.03f, 1.0f}, {0.32f, 0.55f, 0.08f, 1.0f}, thick);
            slime = blend(slime, {0.62f, 0.85f, 0.30f, 1.0f}, 0.4f * caustics(warp, u, v, 3.0f));
            // Bubbles: bright spots where the fine noise peaks.
            const float bubble = smoothstep(0.74f, 0.8f, murk.fractal(u, v, 32, 32, 2));
            image.at(x, y) = blend(slime, {0.78f, 0.95f, 0.55f, 1.0f}, bubble);
        }
    }
    return image;
}

// Lava: a dark crust broken by glowing cracks, white-hot where they are widest.
Image makeLavaImage() {
    const Noise cracks(1201);
    const Noise crust(1202);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float ridge = std::abs(cracks.fractal(u, v, 6, 6, 4) - 0.5f);
            const float heat = 1.0f - smoothstep(0.0f, 0.05f, ridge);
            const Color rock =
                scaled({0.22f, 0.07f, 0.03f, 1.0f}, 0.6f + 0.6f * crust.fractal(u, v, 16, 16, 3));
            image.at(x, y) = blend(rock, flameColor(heat), smoothstep(0.05f, 0.4f, heat));
        }
    }
    return image;
}

// A teleporter's field: violet and blue swirls with white sparks.
Image makeTeleportImage() {
    const Noise swirl(1301);
    const Noise sparks(1302);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float turn = swirl.fractal(u, v, 4, 4, 4);
            const float band = 0.5f + 0.5f * std::sin((turn * 6.0f + u + v) * TWO_PI);
            const Color field =
                blend({0.18f, 0.05f, 0.42f, 1.0f}, {0.35f, 0.45f, 0.95f, 1.0f}, band);
            const float spark = smoothstep(0.78f, 0.84f, sparks.fractal(u, v, 32, 32, 2));
            image.at(x, y) = blend(field, {1.0f, 1.0f, 1.0f, 1.0f}, spark);
        }
    }
    return image;
}

// A blue sky with white clouds that thin out into clear patches.
Image makeSkyImage() {
    const Noise clouds(1401);
    Image image(SURFACE_SIZE, SURFACE_SIZE, false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float cover = smoothstep(0.42f, 0.72f, clouds.fractal(u, v, 4, 4, 5));
            image.at(x, y) = blend({0.22f, 0.45f, 0.85f, 1.0f}, {0.95f, 0.96f, 0.98f, 1.0f}, cover);
        }
    }
    return image;
}

// ---- Effect images ----

// A scorch mark: soot that is densest in the middle, thins out towards a ragged edge and throws
// a few streaks outwards.
Image makeBurnDecalImage() {
    const Noise edge(501);
    const Noise soot(502);
    Image image(128, 128, true);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Polar p = polarAt(image, x, y);
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float ragged = (edge.fractal(u, v, 4, 4, 4) - 0.5f) * 0.6f;
            const float streaks = 0.12f * std::pow(std::abs(std::sin(p.angle * 4.5f + 0.8f)), 6.0f);
            const float reach = p.radius + ragged - streaks;
            const float density = 1.0f - smoothstep(0.15f, 0.82f, reach);
            const float grain = 0.75f + 0.25f * soot.fractal(u, v, 16, 16, 3);
            const float border = 1.0f - smoothstep(0.9f, 0.98f, p.radius);
            const float alpha = std::clamp(density * grain * 0.95f * border, 0.0f, 1.0f);
            const float ash = 0.05f + 0.06f * (1.0f - density);
            image.at(x, y) = {ash * 1.2f, ash, ash * 0.8f, alpha};
        }
    }
    return image;
}

// A star of flame: a white-hot core and eight tapering rays of different lengths.
Image makeMuzzleFlashImage() {
    constexpr int RAYS = 8;
    const Noise flicker(601);
    Image image(128, 128, true);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Polar p = polarAt(image, x, y);
            float rays = 0.0f;
            for (int ray = 0; ray < RAYS; ++ray) {
                const float direction = (ray + 0.35f * random01(602, ray)) * TWO_PI / RAYS;
                const float length = 0.55f + 0.4f * random01(603, ray);
                float apart = std::remainder(p.angle - direction, TWO_PI);
                // Rays narrow towards their tips.
                const float width = 0.16f * (1.0f - 0.7f * std::min(p.radius / length, 1.0f));
                apart /= width;
                const float along = 1.0f - smoothstep(0.0f, length, p.radius);
                rays = std::max(rays, std::exp(-apart * apart) * along);
            }
            const float core = std::exp(-p.radius * p.radius / 0.045f);
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float heat =
                std::clamp(std::max(core, rays * (0.75f + 0.35f * flicker.fractal(u, v, 8, 8, 3))),
                           0.0f, 1.0f);
            const float border = 1.0f - smoothstep(0.9f, 0.97f, p.radius);
            Color color = flameColor(heat);
            color.a = heat < 0.02f ? 0.0f : std::min(1.0f, heat * 1.3f) * border;
            image.at(x, y) = color;
        }
    }
    return image;
}

// A round, spiky burst. It is drawn additively where its alpha is over one half: the alpha stays
// above that out to radius 0.9, and the colour has faded to black before it, so the cut-off edge
// never shows.
Image makeImpactFlashImage() {
    const Noise burst(701);
    Image image(64, 64, true);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Polar p = polarAt(image, x, y);
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float spikes = 0.12f * std::pow(std::abs(std::sin(p.angle * 5.5f)), 4.0f);
            const float ragged = (burst.fractal(u, v, 4, 4, 3) - 0.5f) * 0.15f;
            const float reach = p.radius - spikes - ragged;
            const float heat = 1.0f - smoothstep(0.0f, 0.7f, reach);
            Color color = scaled(flameColor(heat), smoothstep(0.0f, 0.25f, heat));
            color.a = 1.0f - smoothstep(0.82f, 0.98f, p.radius);
            image.at(x, y) = color;
        }
    }
    return image;
}

// A bullet hole: a black hole in a ring of chipped, cracked plaster.
Image makeBulletDecalImage() {
    constexpr int CRACKS = 7;
    const Noise chips(801);
    Image image(64, 64, true);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Polar p = polarAt(image, x, y);
            const float u = static_cast<float>(x) / image.width;
            const float v = static_cast<float>(y) / image.height;
            const float rough = chips.fractal(u, v, 8, 8, 3);
            const float holeEdge = 0.2f + 0.06f * rough;
            if (p.radius < holeEdge) {
                const float depth = 1.0f - p.radius / holeEdge;
                image.at(x, y) = {0.03f, 0.03f, 0.03f, 0.85f + 0.15f * depth};
                continue;
            }
            // Chipped ring around the hole.
            const float ringEdge = 0.42f + 0.18f * (rough - 0.5f);
            const float ring = 1.0f - smoothstep(ringEdge - 0.08f, ringEdge, p.radius);
            // Thin radial cracks reaching further out.
            float crack = 0.0f;
            for (int i = 0; i < CRACKS; ++i) {
                const float direction = (i + 0.6f * random01(802, i)) * TWO_PI / CRACKS;
                const float length = 0.5f + 0.35f * random01(803, i);
                const float wobble = 0.15f * (chips.fractal(u, v, 16, 16, 2) - 0.5f);
                const float apart = std::abs(std::remainder(p.angle - direction + wobble, TWO_PI));
                const float across = apart * p.radius;
                const float thin = 1.0f - smoothstep(0.0f, 0.022f, across);
                crack =
                    std::max(crack, thin * (1.0f - smoothstep(length * 0.7f, length, p.radius)));
            }
            const float border = 1.0f - smoothstep(0.85f, 0.95f, p.radius);
            const float alpha = std::max(ring * (0.55f + 0.35f * rough), crack * 0.8f) * border;
            const float shade = mix(0.28f + 0.25f * rough, 0.08f, crack);
            image.at(x, y) = {shade, shade * 0.97f, shade * 0.93f, alpha};
        }
    }
    return image;
}

// A spark: a small hot core in a faint halo. White, so the particle colour decides its hue.
Image makeParticle1Image() {
    Image image(32, 32, true);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Polar p = polarAt(image, x, y);
            const float core = std::exp(-p.radius * p.radius / 0.04f);
            const float halo = 0.35f * std::exp(-p.radius * p.radius / 0.25f);
            const float border = 1.0f - smoothstep(0.8f, 1.0f, p.radius);
            const float brightness = 0.75f + 0.25f * core;
            image.at(x, y) = {brightness, brightness, brightness,
                              std::min(1.0f, core + halo) * border};
        }
    }
    return image;
}

// A soft ball, brightest in the middle and fading smoothly to nothing at its rim.
Image makeParticle2Image() {
    Image image(64, 64, true);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Polar p = polarAt(image, x, y);
            const float inside = std::max(0.0f, 1.0f - p.radius * p.radius);
            const float brightness = 0.8f + 0.2f * inside;
            image.at(x, y) = {brightness, brightness, brightness, inside * inside};
        }
    }
    return image;
}
