#include "render/LevelFileGl.h"

#include <GL/gl.h>

namespace {

struct Upload {
    const GlCapabilities& capabilities;
    LevelFileGl& gl;
    std::vector<std::string>& problems;

    // The image's texture, name 0 for an empty image or one OpenGL refuses.
    GlImage image(const RgbaImage& pixels, const std::string& what) {
        GlImage uploaded;
        if (pixels.empty()) {
            return uploaded;
        }
        std::string reason;
        if (!uploadLevelImage(pixels, capabilities, uploaded, reason)) {
            problems.push_back(what + ": " + reason);
            return {};
        }
        gl.uploaded.push_back(uploaded);
        return uploaded;
    }
};

GlImage facingImage(BuiltInFacing facing, const BuiltInImages& builtIn) {
    switch (facing) {
    case BuiltInFacing::Floor:
        return builtIn.floor;
    case BuiltInFacing::Roof:
        return builtIn.roof;
    case BuiltInFacing::Wall:
        return builtIn.wall;
    case BuiltInFacing::None:
        break;
    }
    return {};
}

MapTextureImages surfaceImages(const LevelSurface& surface, const BuiltInImages& builtIn,
                               Upload& upload) {
    MapTextureImages images;
    images.kind = surface.kind.kind;
    images.alpha = surface.alpha;
    if (surface.facing != BuiltInFacing::None) {
        GlImage image = facingImage(surface.facing, builtIn);
        image.width = surface.width;
        image.height = surface.height;
        images.frames.push_back(image);
        return images;
    }
    for (size_t i = 0; i < surface.frames.size(); ++i) {
        GlImage frame = upload.image(surface.frames[i], surface.name);
        // Texture coordinates count in the surface's texels, which for a built-in image are
        // its repeat, not its size.
        frame.width = surface.width;
        frame.height = surface.height;
        images.frames.push_back(frame);
        images.fullbrights.push_back(upload.image(surface.fullbright[i], surface.name));
    }
    images.skyFar = upload.image(surface.skyFar, surface.name);
    images.skyNear = upload.image(surface.skyNear, surface.name);
    return images;
}

} // namespace

void uploadLevelFile(const LevelFile& file, const GlCapabilities& capabilities,
                     const BuiltInImages& builtIn, LevelFileGl& gl,
                     std::vector<std::string>& problems) {
    Upload upload{capabilities, gl, problems};
    MapSurfaceImages images;
    for (const LevelSurface& surface : file.surfaces) {
        images.textures.push_back(surfaceImages(surface, builtIn, upload));
    }
    gl.styles.prepare(file.lightmaps, problems);
    gl.styles.update(lightStyleWeights(0, true));
    for (size_t i = 0; i < file.lightmaps.pages.size(); ++i) {
        const LightmapPage& page = file.lightmaps.pages[i];
        GlImage uploaded;
        std::string reason;
        if (uploadLightmapPage(page.width, page.height, gl.styles.pageBytes(static_cast<int>(i)),
                               uploaded, reason)) {
            gl.uploaded.push_back(uploaded);
        } else {
            problems.push_back("lightmap page " + std::to_string(i + 1) + ": " + reason);
        }
        images.lightmapPages.push_back(uploaded);
    }
    gl.lightmapPages = images.lightmapPages;
    gl.fog = parseFog(file.fog);
    gl.drawer.prepare(file.mesh, std::move(images), capabilities);
}

void animateLightStyles(LevelFileGl& gl, const LightStyleWeights& weights,
                        const std::vector<int>& leafIds) {
    const std::vector<StyledRectangle>& changed = gl.styles.updateLeaves(weights, leafIds);
    if (changed.empty()) {
        return;
    }
    // Each rectangle is read straight out of its combined page, rows a page wide apart.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const StyledRectangle& r : changed) {
        const GlImage& page = gl.lightmapPages[static_cast<size_t>(r.page)];
        if (page.glName == 0) {
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, page.glName);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, page.width);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE,
                        gl.styles.pageBytes(r.page));
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void releaseLevelFile(LevelFileGl& gl) {
    for (GlImage& image : gl.uploaded) {
        releaseGlImage(image);
    }
    gl.uploaded.clear();
    gl.lightmapPages.clear();
}
