#include "app/Lifecycle.h"
#include "app/Log.h"
#include "app/Program.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/audio/Audio.h"

namespace {

// The arrays both endings release, in the shutdown's order.
void releaseArrays(Program& program) {
    // The cameras and lights are null after this, so no frame may be rendered any more.
    program.lightmapRecords.reset();
    program.staticLights.reset();
    program.textures.reset();
    program.levelVertices.reset();
    program.cameras.reset();
    program.lights.reset();
    program.levelPolygons.reset();
}

void deleteSplines(Program& program) {
    // Runs from the last index down, so with three splines the order is 2, 1, 0 and a removal does
    // not shift those still to be deleted.
    for (int index = program.splines.splineCount - 1; index >= 0; --index) {
        deleteSpline(program.splines, index);
    }
}

// The leaves' lightmap records go first: the tree's release leaves them to the lighting code.
void releaseTreeAndLightmaps(BspNode& root) {
    releaseLeafLightmaps(root);
    releaseTree(root);
}

// A level file's textures, and those of a reload not yet swapped in, go while the context is
// still there; its other records with the program.
void releaseLevelFileImages(Program& program) {
    program.reload.stop();
    releaseLevelFile(program.levelFileGl);
}

void stopSound(Program& program) {
    Audio& audio = program.platform.audio();
    audio.BASS_Stop();
    audio.BASS_Free();
}

void releaseBulletTable(Program& program) {
    // Needs the table itself, so it has to run before the reset.
    releaseBullets(*program.bullets);
    program.bullets.reset();
}

} // namespace

void shutdown(Program& program) {
    if (program.closed) {
        return;
    }
    program.closed = true;
    Window& window = program.platform.window();
    STEP(program, "releaseArrays", releaseArrays(program));
    if (program.levelFile) {
        STEP(program, "releaseLevelFile", releaseLevelFileImages(program));
    }
    STEP(program, "deleteSplines", deleteSplines(program));
    if (program.world.built) {
        STEP(program, "releaseTree", releaseTreeAndLightmaps(*program.world.root));
    }
    STEP(program, "deleteRoot", program.world.root.reset());
    STEP(program, "releasePortalVertices", releasePortalVertices(program.world.portals));
    STEP(program, "freeFont", freeFont(program.hudFont));
    STEP(program, "stopSound", stopSound(program));
    STEP(program, "releaseBullets", releaseBulletTable(program));
    STEP(program, "writeLog", writeLog("--- End of Program ---"));
    STEP(program, "closeConsole", program.console.close());
    STEP(program, "restoreDisplayMode", window.restoreDisplayMode());
    STEP(program, "deleteContext", window.deleteContext());
    STEP(program, "destroyWindow", window.destroy());
}

// Nothing else is undone here: the display mode, the console and the context are left to the end
// of the process.
void cancelStart(Program& program) {
    STEP(program, "releaseArrays", releaseArrays(program));
    STEP(program, "releaseBspPolygons", program.bspPolygons = std::vector<Polygon>());
    STEP(program, "deleteRoot", program.world.root.reset());
    // The table is dropped directly, without the releaseBullets call the full shutdown makes.
    STEP(program, "deleteBulletTable", program.bullets.reset());
    STEP(program, "postQuitMessage", program.platform.window().postQuitMessage(0));
}
