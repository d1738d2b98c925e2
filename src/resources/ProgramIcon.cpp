#include "resources/ProgramIcon.h"

#include <array>
#include <cstdint>

namespace {

using Pixels = std::array<std::uint8_t, PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE * 4>;

void put(Pixels& pixels, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * PROGRAM_ICON_SIZE + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
}

// Bricks of 8 × 4 with a one-pixel mortar line, every other row shifted by half a brick; an
// arched doorway in the middle glows from yellow at its foot to orange at its top.
Pixels paint() {
    Pixels pixels{};
    constexpr int size = PROGRAM_ICON_SIZE;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int row = y / 4;
            const int shifted = x + (row % 2 == 0 ? 0 : 4);
            const bool mortar = y % 4 == 3 || shifted % 8 == 7;
            const int dx = x - size / 2;
            const bool doorway =
                (dx >= -6 && dx < 6 && y >= 14) || (dx * dx + (y - 14) * (y - 14) < 36);
            if (doorway) {
                const int glow = 255 - (size - y) * 3;
                put(pixels, x, y, 255, static_cast<std::uint8_t>(glow > 120 ? glow : 120), 40);
            } else if (mortar) {
                put(pixels, x, y, 200, 190, 170);
            } else {
                const int shade = 150 + ((row * 7 + shifted / 8 * 3) % 5) * 12;
                put(pixels, x, y, static_cast<std::uint8_t>(shade), 60, 40);
            }
        }
    }
    return pixels;
}

} // namespace

const WindowIcon& programIcon() {
    static const Pixels pixels = paint();
    static const WindowIcon icon{PROGRAM_ICON_SIZE, PROGRAM_ICON_SIZE, pixels.data()};
    return icon;
}
