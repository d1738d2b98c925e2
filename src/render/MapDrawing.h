// Drawing a level file for one frame, with the depth test on: the leaves the portal walk marked
// visible, their batches (level/LevelMesh.h) joined by texture and lightmap page so that state
// changes once per image, not once per face. Passes in order: opaque and fence images with
// their lightmaps multiplied on (in the same pass where the driver combines two texture units,
// in a blended second pass where it offers plain GL 1.1), the fullbright texels over them, the
// sky, the liquids (opaque ones, then translucent ones back to front), and then what lives in the
// leaves — decals, bullets, particles — back to front. The lighting view puts the lightmaps in
// place of the images and draws sky and liquids white. Client vertex arrays; nothing is
// allocated in a frame.
#pragma once

#include "level/LevelMesh.h"
#include "math/Vector.h"
#include "render/GlImage.h"
#include "render/LevelDrawing.h"
#include "render/LevelTextures.h"
#include "render/SurfaceView.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

// Animated textures show frame (int)(seconds · ANIMATION_RATE) % frame count.
inline constexpr float ANIMATION_RATE = 5.0f;
// Liquids wave: their texture coordinates move by up to WAVE_AMPLITUDE texels, along a wave
// WAVE_LENGTH texels long that runs through once every WAVE_PERIOD seconds.
inline constexpr float WAVE_AMPLITUDE = 8.0f;
inline constexpr float WAVE_LENGTH = 64.0f;
inline constexpr float WAVE_PERIOD = 3.0f;

// The images of one of the level's textures.
struct MapTextureImages {
    SurfaceKind kind = SurfaceKind::Solid;
    // The animation's frames, at least one for a texture that is drawn.
    std::vector<GlImage> frames;
    // Parallel to frames: the frame's fullbright texels (alpha 0 elsewhere), glName 0 where the
    // frame has none. May be empty.
    std::vector<GlImage> fullbrights;
    // Sky textures: the distant layer and the near, partly clear one.
    GlImage skyFar;
    GlImage skyNear;
    // Liquids: 1 is opaque; below 1 blended by it, over what lies behind.
    float alpha = 1.0f;
};

struct MapSurfaceImages {
    // By the level's texture index.
    std::vector<MapTextureImages> textures;
    // By the mesh's lightmap page.
    std::vector<GlImage> lightmapPages;
};

// Fog, where the level has it, is the caller's to set before draw: the drawer leaves the fog
// state as it finds it.
struct MapFrame {
    Vector eye;
    // Id of the leaf holding the camera, and whether its portals are drawn over the level.
    int currentLeaf = 0;
    bool portalOverlay = false;
    float seconds = 0.0f;
    SurfaceView view = SurfaceView::Normal;
    // The leaves to visit, ascending ids, as LevelView::leaves: every leaf marked visible and
    // every leaf holding particles. Null visits every leaf.
    const std::vector<int>* leaves = nullptr;
};

// What the last frame sent to GL, for the benchmarks and the tests.
struct MapDrawCounts {
    int textureBinds = 0;
    int drawCalls = 0;
};

class MapDrawer {
public:
    // Takes the mesh's arrays, the images and what the driver offers, and sets aside every
    // buffer a frame fills. The mesh must outlive the drawer's frames; the tree drawn must be
    // the one it was built from. With ARB_multitexture and texture_env_combine the lightmaps
    // are multiplied on by the second unit as the images are drawn; a default record (plain
    // GL 1.1) draws them in a blended pass of their own.
    void prepare(const LevelMesh& mesh, MapSurfaceImages images,
                 const GlCapabilities& capabilities);
    // prepare in two steps: layOut, which makes no GL call and may run on any thread, sets aside
    // the buffers; takeImages then takes the images and what the driver offers.
    void layOut(const LevelMesh& mesh);
    void takeImages(MapSurfaceImages images, const GlCapabilities& capabilities);

    // Draws the frame. Expects lighting and texturing enabled and the modelview matrix current;
    // returns as drawLevel does: the depth test enabled, texture environment GL_MODULATE,
    // blending and the alpha test off, lighting and texturing on, every leaf's visible flag
    // cleared, each decal of a visible leaf drawn and aged by one frame; and with unit 0 the
    // active and client-active one, unit 1 disabled.
    void draw(const MapFrame& frame, BspNode& root, LeafContents& contents);

    // draw in two steps, for what must see the frame's leaves before they are drawn (the light
    // styles of the leaves in view): visitLeaves finds them, drawVisited draws them.
    void visitLeaves(const MapFrame& frame, BspNode& root);
    void drawVisited(const MapFrame& frame, LeafContents& contents);
    // After visitLeaves: the ids of the visited leaves the frame draws, back to front.
    const std::vector<int>& visibleLeafIds() const { return visibleIds; }

    const MapDrawCounts& counts() const { return lastCounts; }

private:
    // One (texture, page) key of the opaque, sky or liquid pass and its share of the joined
    // buffer: capacity corners from first, filled per frame; drawn counts the corners of
    // translucent liquids drawn so far, leaf by leaf from the back.
    struct Key {
        int texture = 0;
        int page = -1;
        MeshPass pass = MeshPass::Opaque;
        int first = 0;
        int capacity = 0;
        int filled = 0;
        int drawn = 0;
        // Where the nearest of the frame's leaves with corners in the key lies, 0 the nearest.
        int nearest = 0;
    };
    // The opaque keys of one texture, and the nearest of their leaves in the frame.
    struct TextureRun {
        int firstKey = 0;
        int keyCount = 0;
        int nearest = 0;
    };

    void visit(BspNode& node, const MapFrame& frame);
    void joinBatches();
    void orderOpaqueRuns();
    void drawOpaque(const MapFrame& frame, bool lit);
    void startLightmapUnit();
    void showLightmap(int page, GLuint& shown);
    void stopLightmapUnit();
    void drawLightmaps();
    void drawLightingAlone();
    void drawWhiteSky();
    GLuint lightmapName(int page) const;
    void drawFullbrights(const MapFrame& frame);
    void drawSky(const MapFrame& frame);
    void drawLiquids(const MapFrame& frame, bool white);
    void drawWireframe();
    void waveLiquids(float seconds);
    void drawContents(const MapFrame& frame, LeafContents& contents);
    const GlImage* frameImage(int texture, float seconds) const;
    void bindImage(const GlImage& image);
    void drawKey(const Key& key);

    const LevelMesh* mesh = nullptr;
    MapSurfaceImages images;
    GlCapabilities capabilities;
    // Lightmaps on unit 1 in the images' pass.
    bool onePass = false;
    std::vector<Key> keys;
    // Every opaque texture's keys, in the order the frame draws them.
    std::vector<TextureRun> opaqueRuns;
    // The key of every batch of the mesh.
    std::vector<int> batchKeys;
    // The frame's corners, key by key.
    std::vector<MeshVertex> joined;
    std::vector<std::uint32_t> skyIndices;
    // The frame's visited leaves back to front, and whether each was visible.
    std::vector<BspNode*> visited;
    std::vector<char> visitedVisible;
    std::vector<int> visibleIds;
    MapDrawCounts frameCounts;
    MapDrawCounts lastCounts;
};
