// What a level file's surfaces show: the normal view, or the images alone without their
// lightmaps. F2 steps through them in this order.
#pragma once

enum class SurfaceView { Normal, Textures };

inline SurfaceView nextSurfaceView(SurfaceView view) {
    return view == SurfaceView::Normal ? SurfaceView::Textures : SurfaceView::Normal;
}
