// What a level file's surfaces show: the normal view, or the images alone without their
// lightmaps. F2 steps through them in this order.
#pragma once

enum class SurfaceView { Normal, Textures };

inline SurfaceView nextSurfaceView(SurfaceView view) {
    return view == SurfaceView::Normal ? SurfaceView::Textures : SurfaceView::Normal;
}

// The word for a view in scripts and state dumps: "normal" or "textures".
inline const char* surfaceViewName(SurfaceView view) {
    return view == SurfaceView::Normal ? "normal" : "textures";
}
