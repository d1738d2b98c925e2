// What a level file's surfaces show: the normal view, the images alone without their lightmaps,
// or the lightmaps alone on white surfaces. F2 steps through them in this order.
#pragma once

#include <optional>
#include <string>

enum class SurfaceView { Normal, Textures, Lighting };

inline constexpr SurfaceView SURFACE_VIEWS[] = {SurfaceView::Normal, SurfaceView::Textures,
                                                SurfaceView::Lighting};

inline SurfaceView nextSurfaceView(SurfaceView view) {
    switch (view) {
    case SurfaceView::Normal:
        return SurfaceView::Textures;
    case SurfaceView::Textures:
        return SurfaceView::Lighting;
    case SurfaceView::Lighting:
        break;
    }
    return SurfaceView::Normal;
}

// The word for a view in scripts and state dumps: "normal", "textures" or "lighting".
inline const char* surfaceViewName(SurfaceView view) {
    switch (view) {
    case SurfaceView::Normal:
        return "normal";
    case SurfaceView::Textures:
        return "textures";
    case SurfaceView::Lighting:
        break;
    }
    return "lighting";
}

// The view a word names, none for a word that names none.
inline std::optional<SurfaceView> surfaceViewNamed(const std::string& name) {
    for (const SurfaceView view : SURFACE_VIEWS) {
        if (name == surfaceViewName(view)) {
            return view;
        }
    }
    return std::nullopt;
}
