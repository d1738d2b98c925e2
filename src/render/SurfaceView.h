// What a level file's surfaces show: the normal view, the images alone without their lightmaps,
// the lightmaps alone on white surfaces, or the triangles as lines. F2 steps through them in this
// order.
#pragma once

#include <optional>
#include <string_view>

enum class SurfaceView { Normal, Textures, Lighting, Wireframe };

inline constexpr SurfaceView SURFACE_VIEWS[] = {SurfaceView::Normal, SurfaceView::Textures,
                                                SurfaceView::Lighting, SurfaceView::Wireframe};

inline SurfaceView nextSurfaceView(SurfaceView view) {
    switch (view) {
    case SurfaceView::Normal:
        return SurfaceView::Textures;
    case SurfaceView::Textures:
        return SurfaceView::Lighting;
    case SurfaceView::Lighting:
        return SurfaceView::Wireframe;
    case SurfaceView::Wireframe:
        break;
    }
    return SurfaceView::Normal;
}

// The word for a view in scripts and state dumps: "normal", "textures", "lighting" or
// "wireframe".
inline const char* surfaceViewName(SurfaceView view) {
    switch (view) {
    case SurfaceView::Normal:
        return "normal";
    case SurfaceView::Textures:
        return "textures";
    case SurfaceView::Lighting:
        return "lighting";
    case SurfaceView::Wireframe:
        break;
    }
    return "wireframe";
}

// The view a script or dump word names, or none for another word.
inline std::optional<SurfaceView> surfaceViewNamed(std::string_view name) {
    for (const SurfaceView view : SURFACE_VIEWS) {
        if (name == surfaceViewName(view)) {
            return view;
        }
    }
    return std::nullopt;
}
