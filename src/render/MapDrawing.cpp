#include "render/MapDrawing.h"

#include "render/SkyDrawing.h"

#include "render/LeafVisit.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

namespace {

constexpr float TWO_PI = 6.2831853f;
// A fence texel at or below half alpha is a hole.
constexpr float FENCE_ALPHA = 0.5f;
constexpr GLsizei VERTEX_STRIDE = sizeof(MeshVertex);
// How far the wireframe's depth fill is pushed back: one slope and one depth step put a face
// behind its own edges and still in front of the faces it hides.
constexpr GLfloat WIREFRAME_OFFSET_FACTOR = 1.0f;
constexpr GLfloat WIREFRAME_OFFSET_UNITS = 1.0f;

bool isTranslucent(const MapTextureImages& texture) {
    return texture.alpha < 1.0f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Preparation

void MapDrawer::prepare(const LevelMesh& levelMesh, MapSurfaceImages surfaceImages,
                        const GlCapabilities& driver) {
    layOut(levelMesh);
    takeImages(std::move(surfaceImages), driver);
}

void MapDrawer::takeImages(MapSurfaceImages surfaceImages, const GlCapabilities& driver) {
    images = std::move(surfaceImages);
    capabilities = driver;
    onePass = driver.multitexture && driver.textureEnvCombine && driver.textureUnits >= 2 &&
              driver.activeTexture != nullptr && driver.clientActiveTexture != nullptr;
}

void MapDrawer::layOut(const LevelMesh& levelMesh) {
    mesh = &levelMesh;
    // Keys ordered by pass, texture and page, as the frame draws them.
    std::map<std::tuple<MeshPass, int, int>, int> capacities;
    for (size_t leaf = 0; leaf < levelMesh.passes.size(); ++leaf) {
        for (int pass = 0; pass < MESH_PASS_COUNT; ++pass) {
            const BatchRange& range = levelMesh.passes[leaf][static_cast<size_t>(pass)];
            for (int b = range.first; b < range.first + range.count; ++b) {
                const MeshBatch& batch = levelMesh.batches[static_cast<size_t>(b)];
                capacities[{static_cast<MeshPass>(pass), batch.texture, batch.page}] +=
                    batch.indexCount;
            }
        }
    }
    keys.clear();
    int first = 0;
    std::map<std::tuple<MeshPass, int, int>, int> keyIndices;
    for (const auto& [key, capacity] : capacities) {
        keyIndices[key] = static_cast<int>(keys.size());
        keys.push_back({std::get<1>(key), std::get<2>(key), std::get<0>(key), first, capacity, 0});
        first += capacity;
    }
    joined.assign(static_cast<size_t>(first), MeshVertex{});
    opaqueRuns.clear();
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].pass != MeshPass::Opaque) {
            continue;
        }
        if (opaqueRuns.empty() ||
            keys[static_cast<size_t>(opaqueRuns.back().firstKey)].texture != keys[k].texture) {
            opaqueRuns.push_back({static_cast<int>(k), 0, 0});
        }
        ++opaqueRuns.back().keyCount;
    }
    // The sky's corners are drawn through indices: one run 0, 1, 2… serves every sky key.
    int skyCorners = 0;
    for (const Key& key : keys) {
        skyCorners = key.pass == MeshPass::Sky ? std::max(skyCorners, key.capacity) : skyCorners;
    }
    skyIndices.resize(static_cast<size_t>(skyCorners));
    std::iota(skyIndices.begin(), skyIndices.end(), 0u);
    batchKeys.assign(levelMesh.batches.size(), 0);
    for (size_t leaf = 0; leaf < levelMesh.passes.size(); ++leaf) {
        for (int pass = 0; pass < MESH_PASS_COUNT; ++pass) {
            const BatchRange& range = levelMesh.passes[leaf][static_cast<size_t>(pass)];
            for (int b = range.first; b < range.first + range.count; ++b) {
                const MeshBatch& batch = levelMesh.batches[static_cast<size_t>(b)];
                batchKeys[static_cast<size_t>(b)] =
                    keyIndices.at({static_cast<MeshPass>(pass), batch.texture, batch.page});
            }
        }
    }
    visited.assign(levelMesh.passes.size(), nullptr);
    visited.clear();
    visitedVisible.assign(levelMesh.passes.size(), 0);
    visibleIds.reserve(levelMesh.passes.size());
}

// ---------------------------------------------------------------------------------------------
// The frame

void MapDrawer::draw(const MapFrame& frame, BspNode& root, LeafContents& contents) {
    visitLeaves(frame, root);
    drawVisited(frame, contents);
}

void MapDrawer::visitLeaves(const MapFrame& frame, BspNode& root) {
    frameCounts = {};
    visited.clear();
    visibleIds.clear();
    visit(root, frame);
}

void MapDrawer::drawVisited(const MapFrame& frame, LeafContents& contents) {
    if (mesh && !mesh->vertices.empty()) {
        joinBatches();
        orderOpaqueRuns();
        waveLiquids(frame.seconds);
        applyLevelMaterial();
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, VERTEX_STRIDE, &joined[0].x);
        glMatrixMode(GL_TEXTURE);
        if (frame.view == SurfaceView::Wireframe) {
            drawWireframe();
        } else {
            const bool lit = frame.view == SurfaceView::Normal;
            const bool lightingAlone = frame.view == SurfaceView::Lighting;
            drawOpaque(frame, lit && onePass);
            if (lit && !onePass) {
                drawLightmaps();
            }
            if (lightingAlone) {
                drawLightingAlone();
            }
            if (lit) {
                drawFullbrights(frame);
            }
            if (lightingAlone) {
                drawWhiteSky();
            } else {
                drawSky(frame);
            }
            drawLiquids(frame, lightingAlone);
        }
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_LIGHTING);
    }
    drawContents(frame, contents);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    lastCounts = frameCounts;
}

// Back to front from the eye, the leaves of the list only; the far side of a plane first, a
// camera on the plane counting as in front of it.
void MapDrawer::visit(BspNode& node, const MapFrame& frame) {
    if (!holdsListedLeaf(node, frame.leaves)) {
        return;
    }
    if (!node.isLeaf) {
        const Side side = classifyPoint(frame.eye, node.partition.plane());
        BspNode* nearChild = side == Side::Back ? node.back.get() : node.front.get();
        BspNode* farChild = side == Side::Back ? node.front.get() : node.back.get();
        if (farChild) {
            visit(*farChild, frame);
        }
        if (nearChild) {
            visit(*nearChild, frame);
        }
        return;
    }
    if (visited.size() == visitedVisible.size()) {
        return;
    }
    visitedVisible[visited.size()] = node.visible ? 1 : 0;
    visited.push_back(&node);
    if (node.visible) {
        visibleIds.push_back(node.id);
    }
}

// The corners of every visible leaf's batches into their key's part of the joined buffer, front
// to back within each key, so that the depth test turns away what lies behind before it is
// textured. A driver then takes only the frame's corners with each draw call.
void MapDrawer::joinBatches() {
    for (Key& key : keys) {
        key.filled = 0;
        key.drawn = 0;
    }
    for (size_t i = visited.size(); i-- > 0;) {
        const int id = visited[i]->id;
        if (!visitedVisible[i] || id < 1 || static_cast<size_t>(id) > mesh->passes.size()) {
            continue;
        }
        const int distance = static_cast<int>(visited.size() - 1 - i);
        for (const BatchRange& range : mesh->passes[static_cast<size_t>(id - 1)]) {
            for (int b = range.first; b < range.first + range.count; ++b) {
                const MeshBatch& batch = mesh->batches[static_cast<size_t>(b)];
                Key& key = keys[static_cast<size_t>(batchKeys[static_cast<size_t>(b)])];
                key.nearest = key.filled == 0 ? distance : key.nearest;
                std::memcpy(
                    &joined[static_cast<size_t>(key.first) + static_cast<size_t>(key.filled)],
                    &mesh->vertices[static_cast<size_t>(batch.firstVertex)],
                    static_cast<size_t>(batch.indexCount) * sizeof(MeshVertex));
                key.filled += batch.indexCount;
            }
        }
    }
}

// The opaque textures nearest first, by the nearest leaf showing each: what lies in front is
// drawn first and the depth test spares the texturing of most of what it hides, while each
// texture is still bound once.
void MapDrawer::orderOpaqueRuns() {
    for (TextureRun& run : opaqueRuns) {
        run.nearest = std::numeric_limits<int>::max();
        for (int k = run.firstKey; k < run.firstKey + run.keyCount; ++k) {
            const Key& key = keys[static_cast<size_t>(k)];
            run.nearest = key.filled > 0 ? std::min(run.nearest, key.nearest) : run.nearest;
        }
    }
    std::sort(opaqueRuns.begin(), opaqueRuns.end(), [](const TextureRun& a, const TextureRun& b) {
        return std::tie(a.nearest, a.firstKey) < std::tie(b.nearest, b.firstKey);
    });
}

const GlImage* MapDrawer::frameImage(int texture, float seconds) const {
    if (texture < 0 || static_cast<size_t>(texture) >= images.textures.size()) {
        return nullptr;
    }
    const std::vector<GlImage>& frames = images.textures[static_cast<size_t>(texture)].frames;
    if (frames.empty()) {
        return nullptr;
    }
    const int count = static_cast<int>(frames.size());
    const int shown = static_cast<int>(seconds * ANIMATION_RATE) % count;
    return &frames[static_cast<size_t>(shown < 0 ? shown + count : shown)];
}

// Binds the image with the texture matrix that turns texels into its repeats.
void MapDrawer::bindImage(const GlImage& image) {
    glBindTexture(GL_TEXTURE_2D, image.glName);
    ++frameCounts.textureBinds;
    glLoadIdentity();
    if (image.width > 0 && image.height > 0) {
        glScalef(1.0f / static_cast<float>(image.width), 1.0f / static_cast<float>(image.height),
                 1.0f);
    }
}

void MapDrawer::drawKey(const Key& key) {
    glDrawArrays(GL_TRIANGLES, key.first, key.filled);
    ++frameCounts.drawCalls;
}

// The images, each in place: depth written, fences' holes discarded. Lit, each key's lightmap
// page is multiplied on at twice its value by unit 1 as the key is drawn; a hole is discarded
// before it is lit, so it shows what is behind it unlit by the fence's lightmap.
void MapDrawer::drawOpaque(const MapFrame& frame, bool lit) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glAlphaFunc(GL_GREATER, FENCE_ALPHA);
    glTexCoordPointer(2, GL_FLOAT, VERTEX_STRIDE, &joined[0].s);
    if (lit) {
        startLightmapUnit();
    }
    GLuint shownPage = 0;
    for (const TextureRun& run : opaqueRuns) {
        const Key* runKeys = &keys[static_cast<size_t>(run.firstKey)];
        const GlImage* image = frameImage(runKeys->texture, frame.seconds);
        if (run.nearest == std::numeric_limits<int>::max() || !image) {
            continue;
        }
        // Keys of one texture differ in page only: one bind serves them all.
        bindImage(*image);
        if (images.textures[static_cast<size_t>(runKeys->texture)].kind == SurfaceKind::Fence) {
            glEnable(GL_ALPHA_TEST);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        for (int k = 0; k < run.keyCount; ++k) {
            if (runKeys[k].filled == 0) {
                continue;
            }
            if (lit) {
                showLightmap(runKeys[k].page, shownPage);
            }
            drawKey(runKeys[k]);
        }
    }
    if (lit) {
        stopLightmapUnit();
    }
    glDisable(GL_ALPHA_TEST);
}

// Unit 1 multiplies what unit 0 gives by its texture, twice over, and keeps unit 0's alpha for
// the fences' alpha test; its coordinates are the lightmap's, untransformed. It stays disabled
// until a key with a page comes.
void MapDrawer::startLightmapUnit() {
    capabilities.activeTexture(GL_TEXTURE1_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 2.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
    glLoadIdentity();
    capabilities.activeTexture(GL_TEXTURE0_ARB);
    capabilities.clientActiveTexture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, VERTEX_STRIDE, &joined[0].ls);
    capabilities.clientActiveTexture(GL_TEXTURE0_ARB);
}

// Puts the page on unit 1, or turns the unit off for a face without one (its image alone);
// shown is the page's texture there now, 0 while the unit is off. Keys of one page in a row
// share its bind.
void MapDrawer::showLightmap(int page, GLuint& shown) {
    const GLuint name = lightmapName(page);
    if (name == shown) {
        return;
    }
    capabilities.activeTexture(GL_TEXTURE1_ARB);
    if (name == 0) {
        glDisable(GL_TEXTURE_2D);
    } else {
        if (shown == 0) {
            glEnable(GL_TEXTURE_2D);
        }
        glBindTexture(GL_TEXTURE_2D, name);
        ++frameCounts.textureBinds;
    }
    capabilities.activeTexture(GL_TEXTURE0_ARB);
    shown = name;
}

void MapDrawer::stopLightmapUnit() {
    capabilities.activeTexture(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    capabilities.activeTexture(GL_TEXTURE0_ARB);
    capabilities.clientActiveTexture(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    capabilities.clientActiveTexture(GL_TEXTURE0_ARB);
}

// The page's texture, 0 for a face without a page or a page OpenGL refused.
GLuint MapDrawer::lightmapName(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= images.lightmapPages.size()) {
        return 0;
    }
    return images.lightmapPages[static_cast<size_t>(page)].glName;
}

// The lightmaps multiplied onto the images just drawn, at twice their value (destination ×
// source twice over), where the image's own depth is: a fence's holes show what is behind them
// unlit by the fence's lightmap.
void MapDrawer::drawLightmaps() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    glLoadIdentity();
    glTexCoordPointer(2, GL_FLOAT, VERTEX_STRIDE, &joined[0].ls);
    GLuint lastPage = 0;
    for (const Key& key : keys) {
        const GLuint page = lightmapName(key.page);
        if (key.pass != MeshPass::Opaque || key.filled == 0 || page == 0) {
            continue;
        }
        if (page != lastPage) {
            glBindTexture(GL_TEXTURE_2D, page);
            ++frameCounts.textureBinds;
            lastPage = page;
        }
        drawKey(key);
    }
}

// The lightmaps alone, as though every image were white, at twice their value as the normal view
// multiplies them on: each page replaces the colour of the images just drawn where their own
// depth is, then is added to it once more. A face without a page shows white; a fence's holes
// show what is behind them, as in the normal view.
void MapDrawer::drawLightingAlone() {
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    glLoadIdentity();
    glTexCoordPointer(2, GL_FLOAT, VERTEX_STRIDE, &joined[0].ls);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_ONE, GL_ONE);
    for (const bool added : {false, true}) {
        if (added) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        GLuint lastPage = 0;
        for (const Key& key : keys) {
            if (key.pass != MeshPass::Opaque || key.filled == 0) {
                continue;
            }
            const GLuint page = lightmapName(key.page);
            if (page == 0) {
                if (!added) {
                    glDisable(GL_TEXTURE_2D);
                    drawKey(key);
                    glEnable(GL_TEXTURE_2D);
                }
                continue;
            }
            if (page != lastPage) {
                glBindTexture(GL_TEXTURE_2D, page);
                ++frameCounts.textureBinds;
                lastPage = page;
            }
            drawKey(key);
        }
    }
    glDisable(GL_BLEND);
}

// The sky's faces white, hiding what lies behind them, for the view of the light alone.
void MapDrawer::drawWhiteSky() {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (const Key& key : keys) {
        if (key.pass == MeshPass::Sky && key.filled > 0) {
            drawKey(key);
        }
    }
    glEnable(GL_TEXTURE_2D);
}

// Fullbright texels as their image shows them, over the lit surface, blended by their alpha.
void MapDrawer::drawFullbrights(const MapFrame& frame) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    glTexCoordPointer(2, GL_FLOAT, VERTEX_STRIDE, &joined[0].s);
    int lastTexture = -1;
    for (const Key& key : keys) {
        const GlImage* shown = frameImage(key.texture, frame.seconds);
        if (key.pass != MeshPass::Opaque || key.filled == 0 || !shown) {
            continue;
        }
        const MapTextureImages& texture = images.textures[static_cast<size_t>(key.texture)];
        const auto index = static_cast<size_t>(shown - texture.frames.data());
        if (index >= texture.fullbrights.size() || texture.fullbrights[index].glName == 0) {
            continue;
        }
        if (key.texture != lastTexture) {
            bindImage(texture.fullbrights[index]);
            lastTexture = key.texture;
        }
        drawKey(key);
    }
}

// The sky's faces show the distant dome through them (render/SkyDrawing.h): they hide what
// lies behind them.
void MapDrawer::drawSky(const MapFrame& frame) {
    for (const Key& key : keys) {
        if (key.pass != MeshPass::Sky || key.filled == 0 || key.texture < 0 ||
            static_cast<size_t>(key.texture) >= images.textures.size()) {
            continue;
        }
        const MapTextureImages& texture = images.textures[static_cast<size_t>(key.texture)];
        SkyDraw sky;
        sky.vertices = &joined[static_cast<size_t>(key.first)];
        sky.stride = VERTEX_STRIDE;
        sky.indices = skyIndices.data();
        sky.indexCount = key.filled;
        sky.eye = frame.eye;
        sky.seconds = frame.seconds;
        sky.farLayer = texture.skyFar;
        sky.nearLayer = texture.skyNear;
        if (sky.farLayer.glName == 0 && !texture.frames.empty()) {
            sky.farLayer = texture.frames[0];
        }
        ::drawSky(sky);
    }
}

// The liquids' texture coordinates in the joined buffer, turbulent: each coordinate moves along
// a sine of the other, in time.
void MapDrawer::waveLiquids(float seconds) {
    const float phase = TWO_PI * seconds / WAVE_PERIOD;
    const float spatial = TWO_PI / WAVE_LENGTH;
    for (const Key& key : keys) {
        if (key.pass != MeshPass::Liquid) {
            continue;
        }
        for (int i = key.first; i < key.first + key.filled; ++i) {
            MeshVertex& vertex = joined[static_cast<size_t>(i)];
            const float s = vertex.s;
            vertex.s += WAVE_AMPLITUDE * std::sin(phase + vertex.t * spatial);
            vertex.t += WAVE_AMPLITUDE * std::sin(phase + s * spatial);
        }
    }
}

// Unlit and waving. Opaque liquids by key, in place; translucent ones after them leaf by leaf
// back to front, blended by their alpha and writing no depth, so that each shows what was
// drawn behind it. White, their images left off, for the view of the light alone.
void MapDrawer::drawLiquids(const MapFrame& frame, bool white) {
    if (white) {
        glDisable(GL_TEXTURE_2D);
    }
    glTexCoordPointer(2, GL_FLOAT, VERTEX_STRIDE, &joined[0].s);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (const Key& key : keys) {
        if (key.pass != MeshPass::Liquid || key.filled == 0) {
            continue;
        }
        const GlImage* image = frameImage(key.texture, frame.seconds);
        if (!image || isTranslucent(images.textures[static_cast<size_t>(key.texture)])) {
            continue;
        }
        if (!white) {
            bindImage(*image);
        }
        drawKey(key);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (size_t i = 0; i < visited.size(); ++i) {
        const int id = visited[i]->id;
        if (!visitedVisible[i] || id < 1 || static_cast<size_t>(id) > mesh->passes.size()) {
            continue;
        }
        const BatchRange& range = mesh->range(id, MeshPass::Liquid);
        for (int b = range.first; b < range.first + range.count; ++b) {
            const MeshBatch& batch = mesh->batches[static_cast<size_t>(b)];
            // Joined front to back: the leaf's corners of the key come before those of the
            // leaves behind it.
            Key& key = keys[static_cast<size_t>(batchKeys[static_cast<size_t>(b)])];
            key.drawn += batch.indexCount;
            const int first = key.first + key.filled - key.drawn;
            const GlImage* image = frameImage(batch.texture, frame.seconds);
            if (!image || !isTranslucent(images.textures[static_cast<size_t>(batch.texture)])) {
                continue;
            }
            if (!white) {
                bindImage(*image);
            }
            glColor4f(1.0f, 1.0f, 1.0f, images.textures[static_cast<size_t>(batch.texture)].alpha);
            glDrawArrays(GL_TRIANGLES, first, batch.indexCount);
            ++frameCounts.drawCalls;
        }
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
}

// Every visible triangle's edges in white over the frame's black clear, hidden lines removed:
// the triangles first fill the depth buffer alone, pushed back a little so that their own edges
// pass the depth test, then their edges are drawn over it.
void MapDrawer::drawWireframe() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(WIREFRAME_OFFSET_FACTOR, WIREFRAME_OFFSET_UNITS);
    for (const Key& key : keys) {
        if (key.filled > 0) {
            drawKey(key);
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (const Key& key : keys) {
        if (key.filled > 0) {
            drawKey(key);
        }
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
}

// Back to front as the walk found them: decals on the walls (drawn where the wall's own depth
// is) and bullets in the visible leaves, particles in every leaf visited, since they move
// between leaves without the walk's say.
void MapDrawer::drawContents(const MapFrame& frame, LeafContents& contents) {
    for (size_t i = 0; i < visited.size(); ++i) {
        BspNode& leaf = *visited[i];
        if (visitedVisible[i]) {
            leaf.visible = false;
            if (frame.portalOverlay) {
                drawPortalOverlay(leaf, frame.currentLeaf);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glDepthFunc(GL_LEQUAL);
            drawDecals(leaf, contents);
            glDepthFunc(GL_LESS);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
            contents.drawBullets(leaf.id);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        contents.drawParticles(leaf.id);
    }
}
