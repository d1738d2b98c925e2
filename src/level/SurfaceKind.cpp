#include "level/SurfaceKind.h"

#include <algorithm>
#include <cctype>

namespace {

// Frames of one animation set: `+0` … `+9`, and `+a` … `+j` for the alternate set.
constexpr int FRAMES_PER_SET = 10;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The kind of a name already without its folder, its animation prefix and in lower case.
SurfaceKind kindOf(std::string_view name) {
    if (name.starts_with("sky")) {
        return SurfaceKind::Sky;
    }
    if (name.starts_with('*')) {
        // Editors' liquids carry a frame or set number before the word ("*04water1").
        const std::string_view word = name.substr(1);
        if (word.find("lava") != std::string_view::npos) {
            return SurfaceKind::Lava;
        }
        if (word.find("slime") != std::string_view::npos) {
            return SurfaceKind::Slime;
        }
        if (word.find("tele") != std::string_view::npos) {
            return SurfaceKind::Teleport;
        }
        return SurfaceKind::Water;
    }
    if (name.starts_with('{')) {
        return SurfaceKind::Fence;
    }
    for (const std::string_view hidden : {"skip", "nodraw", "null", "caulk"}) {
        if (name == hidden) {
            return SurfaceKind::Hidden;
        }
    }
    for (const std::string_view tool : {"clip", "trigger", "hint", "hintskip", "origin",
                                        "aaatrigger", "clipmonster", "clipplayer", "areaportal"}) {
        if (name == tool) {
            return SurfaceKind::Tool;
        }
    }
    return SurfaceKind::Solid;
}

// The name after its last '/' or '\', in lower case.
std::string matchedName(std::string_view textureName) {
    const size_t slash = textureName.find_last_of("/\\");
    return lowerCase(slash == std::string_view::npos ? textureName : textureName.substr(slash + 1));
}

} // namespace

SurfaceName classifySurface(std::string_view textureName) {
    const std::string name = matchedName(textureName);
    SurfaceName surface;
    // A frame needs a name after its two characters: "+1" alone is an ordinary name.
    if (name.size() > 2 && name[0] == '+') {
        const char frame = name[1];
        if (frame >= '0' && frame <= '9') {
            surface.frame = frame - '0';
        } else if (frame >= 'a' && frame < 'a' + FRAMES_PER_SET) {
            surface.frame = frame - 'a';
            surface.alternate = true;
        }
    }
    if (surface.animated()) {
        surface.base = name.substr(2);
        // Every frame is the surface its base names: `+0{grate` is a fence.
        surface.kind = kindOf(surface.base);
        return surface;
    }
    surface.kind = kindOf(name);
    return surface;
}

bool isLiquid(SurfaceKind kind) {
    return kind == SurfaceKind::Water || kind == SurfaceKind::Slime || kind == SurfaceKind::Lava ||
           kind == SurfaceKind::Teleport;
}

bool isUnlit(SurfaceKind kind) {
    return kind == SurfaceKind::Sky || isLiquid(kind);
}

bool isPlayerClip(std::string_view textureName) {
    const std::string name = matchedName(textureName);
    return name == "clip" || name == "clipplayer";
}
