/*
 * Turns the text of a fog key into settings and puts them into OpenGL's fixed-function fog state.
 * parseFog splits the text into words and accepts it whole or not at all; its empty result, passed
 * to applyFog, switches the fog off.
 */
#include "render/Fog.h"

#include "level/Decimal.h"

#include <GL/gl.h>

#include <cstddef>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<FogSettings> parseFog(std::string_view value) {
    float numbers[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t at = 0;
    while (true) {
        while (at < value.size() && isBlank(value[at])) {
            at += 1;
        }
        if (at == value.size()) {
            break;
        }
        std::size_t end = at;
        while (end < value.size() && !isBlank(value[end])) {
            end += 1;
        }
        const std::string_view word = value.substr(at, end - at);
        const Decimal number = readDecimal(word);
        // The length test rejects a word with trailing text, such as 0.5x. A fifth number is
        // refused here, before it could be written past the array.
        if (count == 4 || number.kind != DecimalKind::Finite || number.length != word.size()) {
            return std::nullopt;
        }
        numbers[count++] = static_cast<float>(number.value);
        at = end;
    }
    if (count != 1 && count != 4) {
        return std::nullopt;
    }
    if (numbers[0] <= 0.0f) {
        return std::nullopt;
    }
    FogSettings fog;
    fog.density = numbers[0];
    // With a density alone the loop does not run and the default grey stays.
    for (int c = 0; c < 3 && count == 4; ++c) {
        if (numbers[c + 1] < 0.0f || numbers[c + 1] > 1.0f) {
            return std::nullopt;
        }
        fog.colour[c] = numbers[c + 1];
    }
    return fog;
}

void applyFog(const std::optional<FogSettings>& fog) {
    if (!fog) {
        glDisable(GL_FOG);
        return;
    }
    const GLfloat colour[4] = {fog->colour[0], fog->colour[1], fog->colour[2], 1.0f};
    glFogi(GL_FOG_MODE, GL_EXP2);
    // A density of 0.5 becomes 0.5 * 8 / 64 = 0.0625.
    glFogf(GL_FOG_DENSITY, fog->density * FOG_DENSITY_PER_WORLD_UNIT);
    glFogfv(GL_FOG_COLOR, colour);
    glHint(GL_FOG_HINT, GL_NICEST);
    glEnable(GL_FOG);
}
