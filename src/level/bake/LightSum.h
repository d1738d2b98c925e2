// The light every light kind adds into, per lumel and in floating point, before the minimum
// light, gamma and quantising.
#pragma once

#include "math/Vector3d.h"

#include <vector>

// One face's light of one style: colour[k] for lumel k (row by row, as FaceSamples).
struct LumelLight {
    std::vector<Vector3d> colour;
};

struct StyleLight {
    int style = 0;
    LumelLight light;
};

// A face's light: the steady part (style 0 and the switchable lights as they start) and that of
// each animated style a light gives it, in ascending style.
struct FaceLight {
    LumelLight steady;
    std::vector<StyleLight> styles;

    // The light of the style (steady for 0), made for `lumels` lumels when it is new.
    LumelLight& ofStyle(int style, size_t lumels) {
        if (style == 0) {
            return steady;
        }
        auto at = styles.begin();
        while (at != styles.end() && at->style < style) {
            ++at;
        }
        if (at == styles.end() || at->style != style) {
            at = styles.insert(at, {style, {std::vector<Vector3d>(lumels)}});
        }
        return at->light;
    }
};
