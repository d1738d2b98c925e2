/*
 * Brings the program from an allocated state to one ready for its first frame. Sound, OpenGL
 * state, lights, cameras, splines, textures and the font come first, because both kinds of level
 * build on them. Then either the level file is loaded or the built-in level is built, and the
 * bullets and the fountains or the reload watch follow. Failed textures or a failed level do not
 * cut the sequence short; they only turn the result false at the end.
 */
#include "app/GlSetup.h"
#include "app/Lifecycle.h"
#include "app/MapLevel.h"
#include "app/Program.h"
#include "effects/ParticleTypes.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "splines/SplineFile.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

inline constexpr const char* HUD_FONT_FILE = "roman.glf";

// The seed changes once a second, so two runs started within the same second draw the same
// numbers.
void seedRandom() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

// lastCameraIndex is the last valid index, not a count, hence the inclusive bound.
void resetCameras(Program& program) {
    for (int i = 0; i <= lastCameraIndex; ++i) {
        returnToStart(program, program.cameras[i]);
    }
}

// The polygons take their OpenGL texture names from the texture table, so the table must be loaded
// before this runs.
void buildLevelPolygons(Program& program) {
    unsigned int textureNames[LEVEL_TEXTURE_COUNT];
    for (int i = 0; i < LEVEL_TEXTURE_COUNT; ++i) {
        textureNames[i] = program.textures[i].glName;
    }
    buildLevel(program.levelPolygons.get(), textureNames, program.levelVertices.get());
}

// copy_n overwrites existing elements and does not grow the vector: bspPolygons must already hold
// LEVEL_POLYGON_COUNT polygons.
void copyLevelToBsp(Program& program) {
    std::copy_n(program.levelPolygons.get(), LEVEL_POLYGON_COUNT, program.bspPolygons.begin());
}

// The root takes the copy of the level's polygons (the builder owns it from now on) and the
// preallocated lightmap records.
void prepareBspRoot(Program& program) {
    BspNode& root = *program.world.root;
    root.id = 0;
    root.isLeaf = false;
    root.visible = false;
    // The exchange leaves bspPolygons empty, so the root can be prepared this way only once per
    // copy.
    root.polygons = std::exchange(program.bspPolygons, {});
    // Ownership moves to the root, which frees the records through freeLightmaps. lightmapRecords
    // is null from here on, so the shutdown's reset of it does not free them twice.
    root.lightmaps = LeafLightmaps(program.lightmapRecords.release(), freeLightmaps);
    root.decalCount = 0;
}

// The built-in level: its polygons, tree and portals, and its baked lightmaps.
void buildBuiltInLevel(Program& program) {
    MessageBoxes& messages = program.platform.messageBoxes();
    STEP(program, "buildLevel", buildLevelPolygons(program));
    STEP(program, "computeSceneBox",
         computeSceneBox(program.world, program.levelPolygons.get(), LEVEL_POLYGON_COUNT));
    STEP(program, "copyLevelToBsp", copyLevelToBsp(program));
    STEP(program, "prepareBspRoot", prepareBspRoot(program));
    STEP(program, "buildBsp", buildBsp(program.world));
    STEP(program, "registerNodes", registerNodes(program.world));
    STEP(program, "buildPortals", buildPortals(program.world));
    STEP(program, "distributePortals", distributePortals(program.world));
    STEP(program, "finishPortals", finishPortals(program.world));
    // The light table is filled before the bake, which reads it, and the bake comes before the
    // load of the lightmaps.
    STEP(program, "setupStaticLights", setupStaticLights(program.staticLights->staticLights));
    STEP(
        program, "buildLightmaps",
        buildLightmaps(*program.world.root, *program.staticLights, program.startDirectory.c_str()));
    STEP(program, "loadLightmaps", loadLightmaps(*program.world.root, messages));
}

// The built-in level's fountain and its two bouncing fountains.
void createFountains(Program& program) {
    // With the camera starting at the origin and looking along −z, the fountain stands 30 units
    // ahead and 10 below, with a bouncer 10 units to either side.
    STEP(program, "createFountain",
         createFountain(program.particleManager, program.textures.get(),
                        Vector(0.0f, -10.0f, -30.0f)));
    STEP(program, "createBouncer",
         createBouncer(program.particleManager, program.textures.get(),
                       Vector(-10.0f, -10.0f, -30.0f)));
    STEP(program, "createBouncer",
         createBouncer(program.particleManager, program.textures.get(),
                       Vector(10.0f, -10.0f, -30.0f)));
}

} // namespace

bool startUp(Program& program) {
    Platform& platform = program.platform;
    MessageBoxes& messages = platform.messageBoxes();
    STEP(program, "seedRandom", seedRandom());
    if (!program.silent) {
        STEP(program, "initSound", initSound(platform.audio(), program.sound, messages));
        STEP(program, "loadSounds", loadSounds(platform.audio(), program.sound, messages));
    }
    // Spline rides and light styles count from this tick, so the loading below is part of their
    // elapsed time: a tick of 5000 here and 7500 in a frame gives 2.5 seconds.
    STEP(program, "readStartTick",
         program.startTick = static_cast<float>(platform.clock().tickCount()));
    // Replaces the Spline mode the program state is created with.
    STEP(program, "setCameraMode", program.cameraMode = CameraMode::Free);
    STEP(program, "setupGL", setupGL());
    STEP(program, "setupMaterial", setupMaterial());
    STEP(program, "initLights", initLights(program.lights.get(), LIGHT_COUNT));
    STEP(program, "resetCameras", resetCameras(program));
    STEP(program, "loadSplines", loadSplines(program.splines, program.splinePath, messages));
    const bool texturesLoaded =
        STEP(program, "loadTextureTable", loadTextureTable(program.textures.get(), messages));
    STEP(program, "loadFont",
         loadFont(program.hudFont, HUD_FONT_FILE, FONT_TEXTURE_NAME, messages));
    // A level file has its own start, its own surfaces and no fountains.
    bool levelLoaded = true;
    if (program.mapPath) {
        LevelReload::prepareHeap();
        levelLoaded = STEP(program, "loadMapLevel", loadMapLevel(program));
        // The far distance is derived from the loaded world, so a failed load leaves the frustum
        // as it was.
        if (levelLoaded) {
            STEP(program, "reachFarDistance",
                 reachFarDistance(program.frustum, levelFarDistance(program.world)));
        }
        // The earlier reset ran before the level file was read; this one takes the cameras to the
        // start pose as it stands after the load.
        STEP(program, "resetCameras", resetCameras(program));
    } else {
        buildBuiltInLevel(program);
    }
    STEP(program, "buildBulletMeshes", buildBulletMeshes(*program.bullets, program.textures.get()));
    STEP(program, "setFlashSizes", setFlashSizes(*program.bullets));
    if (!program.mapPath) {
        createFountains(program);
    } else if (levelLoaded) {
        program.reload.start(program);
    }
    // Set even when the textures or the level failed; only the returned value tells success. For
    // the built-in level it depends on the textures alone, as levelLoaded stays true.
    program.started = true;
    return texturesLoaded && levelLoaded;
}
