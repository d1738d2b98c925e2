// What a texture name makes of a face, decided once per name: the compiler, the light baker and
// the drawer all read it from here.
#pragma once

#include <string>
#include <string_view>

enum class SurfaceKind {
    // An ordinary lit, opaque surface.
    Solid,
    // `sky*`: drawn as the distant sky, unlit.
    Sky,
    // `*` names: unlit, seen from both sides, not collided with.
    Water,
    Slime,
    Lava,
    Teleport,
    // `{` names: palette index 255 is a hole.
    Fence,
    // skip, nodraw, null, caulk: bound a solid but are never drawn.
    Hidden,
    // clip, trigger, hint, origin and the like: their brushes are tools, not part of the level.
    Tool,
};

struct SurfaceName {
    SurfaceKind kind = SurfaceKind::Solid;
    // `+0name` … `+9name` (the first set) and `+aname` … `+jname` (the alternate set): frame is
    // 0–9 within its set, base the name after the two characters (without its folder, in lower
    // case, as the name is matched); -1 and empty otherwise. A frame has the kind of its base.
    int frame = -1;
    bool alternate = false;
    std::string base;

    bool animated() const { return frame >= 0; }
};

// The name is matched after its last '/' or '\', in ASCII lower case.
SurfaceName classifySurface(std::string_view textureName);

bool isLiquid(SurfaceKind kind);
// Sky and liquids give their own light: they get no lightmap.
bool isUnlit(SurfaceKind kind);

// clip and clipplayer: tool textures whose brushes the player collides with.
bool isPlayerClip(std::string_view textureName);
