// Animated light: each style number 1..63 has a brightness between 0 and 2 that changes ten times
// a second after a pattern of its own (style 0 is the steady light and stays at 1), and a level
// file's lightmap pages are its steady light plus each styled face's layer at its style's value.
// The pages are kept combined on the CPU; a change of a style recombines only the rectangles its
// layers lie on, of the leaves in view, and says which, so that only those go to the GL textures
// again.
#pragma once

#include "level/bake/Lightmaps.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int LIGHT_STYLE_COUNT = 64;
inline constexpr int LIGHT_STYLE_STEPS_PER_SECOND = 10;
// Style n follows pattern (n − 1) mod LIGHT_STYLE_PATTERNS.
inline constexpr int LIGHT_STYLE_PATTERNS = 12;
// A style's value in 256ths: value 1, the light as baked, is 256.
inline constexpr int FULL_STYLE_WEIGHT = 256;

using LightStyleWeights = std::array<int, LIGHT_STYLE_COUNT>;

// The pattern's step at a time of the program's clock.
int lightStyleStep(double seconds);

// The style's value at a step, in [0, 2]; 1 for style 0 and for a number past 63.
double lightStyleValue(int style, int step);

// Every style's value at the step in 256ths; all FULL_STYLE_WEIGHT when steady.
LightStyleWeights lightStyleWeights(int step, bool steady);

// A rectangle of texels on a page.
struct StyledRectangle {
    int page = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class StyledPages {
public:
    // Copies every page a valid layer lies on, groups the layers by rectangle and files each
    // rectangle under the leaves whose faces it lights (lightmaps.faces, leaf id − 1). The
    // lightmaps must outlive this record. A layer off its page, of a style outside 1..63 or with
    // the wrong number of bytes is left out, with a problem naming it.
    void prepare(const LevelLightmaps& lightmaps, std::vector<std::string>& problems);

    // Recombines every rectangle one of whose layers has a style whose weight changed since the
    // rectangle was last combined (every rectangle on the first call) and returns those
    // rectangles. Allocates nothing.
    const std::vector<StyledRectangle>& update(const LightStyleWeights& weights);

    // As update, for the rectangles of the leaves with these ids alone: those of leaves out of
    // view wait, out of date, until a leaf of theirs is in view. Allocates nothing.
    const std::vector<StyledRectangle>& updateLeaves(const LightStyleWeights& weights,
                                                     const std::vector<int>& leafIds);

    // The page's bytes as last combined; the lightmaps' own where no layer lies on it.
    const std::uint8_t* pageBytes(int page) const;

    bool empty() const { return groups.empty(); }

private:
    // The layers over one rectangle: those on the same page that overlap it.
    struct Group {
        StyledRectangle rectangle;
        std::uint64_t styles = 0;
        int firstLayer = 0;
        int layerCount = 0;
        // The weights' change it was last combined after; 0 never.
        std::uint64_t combinedAt = 0;
    };

    void fileUnderLeaves(const LevelLightmaps& source);
    // Notes which styles' weights changed since the last call.
    void takeWeights(const LightStyleWeights& weights);
    // Recombines the group, and lists its rectangle, if one of its styles changed since.
    void refresh(Group& group);
    void combine(const Group& group);

    const LevelLightmaps* lightmaps = nullptr;
    std::vector<Group> groups;
    // Indices into lightmaps->styled, group by group.
    std::vector<int> groupLayers;
    // The groups of leaf id l + 1: leafGroups[leafFirst[l] … leafFirst[l + 1]).
    std::vector<int> leafFirst;
    std::vector<int> leafGroups;
    // By page: its combined bytes, empty for a page without layers.
    std::vector<std::vector<std::uint8_t>> combined;
    LightStyleWeights applied{};
    // Counts the calls that changed a weight; changedAt[style] is the count at its last change.
    std::uint64_t weightChanges = 0;
    std::array<std::uint64_t, LIGHT_STYLE_COUNT> changedAt{};
    std::vector<StyledRectangle> changed;
};
