// What a texture name makes of a face: the kind every stage reads, and a name's place in an
// animation, on a table of names as editors and archives write them.
#include "level/SurfaceKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: a name as a map might hold it, and what classifySurface must make of it.
// Fields are filled by position, so their order must match the rows.
struct NameCase {
    const char* name;
    SurfaceKind kind;
    // -1 for a name that isn't an animation frame; otherwise 0 to 9, from a digit or from a letter
    // a to j in either case.
    int frame;
    // True when the frame was given by a letter: "+atscrn" is frame 0 of the alternate sequence,
    // while "+0tscrn" is frame 0 of the main one.
    bool alternate;
    // The name without folder, '+' and frame character, in lower case; empty when the name has no
    // frame.
    const char* base;
};

// Turns a kind into a word, so that a failed check prints "sky" and not a bare number. A new kind
// needs its own case here, or it reads as "?".
const char* kindName(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::Solid:
        return "solid";
    case SurfaceKind::Sky:
        return "sky";
    case SurfaceKind::Water:
        return "water";
    case SurfaceKind::Slime:
        return "slime";
    case SurfaceKind::Lava:
        return "lava";
    case SurfaceKind::Teleport:
        return "teleport";
    case SurfaceKind::Fence:
        return "fence";
    case SurfaceKind::Hidden:
        return "hidden";
    case SurfaceKind::Tool:
        return "tool";
    }
    return "?";
}

} // namespace

// Each row is judged alone. "textures/+3Button" shows the steps together: the folder goes, '+' and
// '3' give frame 3, and the rest in lower case, "button", is the base and decides the kind.
TEST(SurfaceKindTest, ANameGivesItsKindAndItsFrame) {
    using K = SurfaceKind;
    const std::vector<NameCase> cases = {
        {"wall", K::Solid, -1, false, ""},
        {"base/sky1", K::Sky, -1, false, ""},
        {"SKY4", K::Sky, -1, false, ""},
        {"sky_slime", K::Sky, -1, false, ""},
        // "sky" must begin the name, not only appear in it.
        {"bluesky", K::Solid, -1, false, ""},
        {"*WATER1", K::Water, -1, false, ""},
        {"*04water1", K::Water, -1, false, ""},
        {"*04mwat1", K::Water, -1, false, ""},
        {"*lava1", K::Lava, -1, false, ""},
        {"*04lava1", K::Lava, -1, false, ""},
        {"*slime0", K::Slime, -1, false, ""},
        {"*teleport", K::Teleport, -1, false, ""},
        {"liquids\\*lava1", K::Lava, -1, false, ""},
        // A liquid word without its '*' is an ordinary texture.
        {"lava1", K::Solid, -1, false, ""},
        {"{fence", K::Fence, -1, false, ""},
        {"+0tscrn", K::Solid, 0, false, "tscrn"},
        {"+9tscrn", K::Solid, 9, false, "tscrn"},
        {"+atscrn", K::Solid, 0, true, "tscrn"},
        {"+JTSCRN", K::Solid, 9, true, "tscrn"},
        {"textures/+3Button", K::Solid, 3, false, "button"},
        // A frame keeps the kind of its base.
        {"+0{fence", K::Fence, 0, false, "{fence"},
        {"+1*water", K::Water, 1, false, "*water"},
        {"+2sky", K::Sky, 2, false, "sky"},
        // A '+' without a frame and a name after it is an ordinary name.
        {"+1", K::Solid, -1, false, ""},
        {"+", K::Solid, -1, false, ""},
        {"+k", K::Solid, -1, false, ""},
        {"+kname", K::Solid, -1, false, ""},
        {"+-name", K::Solid, -1, false, ""},
        {"clip", K::Tool, -1, false, ""},
        {"CLIP", K::Tool, -1, false, ""},
        {"clipplayer", K::Tool, -1, false, ""},
        {"clipmonster", K::Tool, -1, false, ""},
        {"trigger", K::Tool, -1, false, ""},
        {"aaatrigger", K::Tool, -1, false, ""},
        {"hint", K::Tool, -1, false, ""},
        {"hintskip", K::Tool, -1, false, ""},
        {"origin", K::Tool, -1, false, ""},
        {"areaportal", K::Tool, -1, false, ""},
        // The tool and hidden names are whole names.
        {"clipboard", K::Solid, -1, false, ""},
        {"common/skip", K::Hidden, -1, false, ""},
        {"skip", K::Hidden, -1, false, ""},
        {"NoDraw", K::Hidden, -1, false, ""},
        {"null", K::Hidden, -1, false, ""},
        {"common\\caulk", K::Hidden, -1, false, ""},
        {"skipper", K::Solid, -1, false, ""},
        {"", K::Solid, -1, false, ""},
        {"tex/", K::Solid, -1, false, ""},
    };
    for (const NameCase& c : cases) {
        // Names the row in a failure message, since all rows share the checks below.
        SCOPED_TRACE(c.name);
        const SurfaceName surface = classifySurface(c.name);
        EXPECT_STREQ(kindName(surface.kind), kindName(c.kind));
        EXPECT_EQ(surface.frame, c.frame);
        // Frame 0 counts as animated, so the limit is >= 0: "+0tscrn" is animated, "wall" with -1
        // is not.
        EXPECT_EQ(surface.animated(), c.frame >= 0);
        EXPECT_EQ(surface.alternate, c.alternate);
        EXPECT_EQ(surface.base, c.base);
    }
}

// Sky is the kind that tells the two questions apart: it is unlit without being a liquid.
TEST(SurfaceKindTest, SkyAndLiquidsAreUnlitAndOnlyLiquidsAreLiquid) {
    using K = SurfaceKind;
    struct KindCase {
        SurfaceKind kind;
        bool liquid;
        bool unlit;
    };
    // Lists every kind that kindName knows; a new kind has to be added by hand to be checked.
    for (const KindCase& c : {KindCase{K::Solid, false, false}, KindCase{K::Sky, false, true},
                              KindCase{K::Water, true, true}, KindCase{K::Slime, true, true},
                              KindCase{K::Lava, true, true}, KindCase{K::Teleport, true, true},
                              KindCase{K::Fence, false, false}, KindCase{K::Hidden, false, false},
                              KindCase{K::Tool, false, false}}) {
        SCOPED_TRACE(kindName(c.kind));
        EXPECT_EQ(isLiquid(c.kind), c.liquid);
        EXPECT_EQ(isUnlit(c.kind), c.unlit);
    }
}

// The test goes by name because the kind can't decide: "clip", "clipmonster" and "trigger" are all
// Tool.
TEST(SurfaceKindTest, OnlyThePlayersClipsAreClips) {
    // Letter case and a folder before either slash make no difference.
    for (const char* name : {"clip", "CLIP", "common/clip", "clipplayer", "tools\\ClipPlayer"}) {
        EXPECT_TRUE(isPlayerClip(name)) << name;
    }
    // The whole name must match, so neither a longer word such as "clipboard" nor a frame prefix
    // as in "+0clip" passes.
    for (const char* name : {"clipmonster", "trigger", "hint", "clipboard", "+0clip", ""}) {
        EXPECT_FALSE(isPlayerClip(name)) << name;
    }
}
