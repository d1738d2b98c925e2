#include "app/MapLevel.h"

#include "app/GlSetup.h"
#include "app/LevelCollision.h"
#include "app/Program.h"
#include "app/StartDialog.h"
#include "level/LevelFile.h"
#include "level/OpenSpace.h"
#include "level/StageClock.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/LevelFileGl.h"

#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace {

void showMessages(Program& program, const std::vector<MapMessage>& messages) {
    std::string text;
    for (const MapMessage& message : messages) {
        text += text.empty() ? "" : "\n";
        text += formatMessage(message);
    }
    showError(program, text.c_str());
}

// A folder the user named that cannot be listed is an error of the command line, not a warning
// of the level: the run ends with the reason.
bool checkTextureFolders(Program& program) {
    for (const std::string& folder : program.textureFolders) {
        std::error_code failure;
        const std::filesystem::directory_iterator listing(folder, failure);
        if (failure) {
            const std::string text =
                folder + ": cannot open the textures folder (" + failure.message() + ")";
            showError(program, text.c_str());
            return false;
        }
    }
    return true;
}

BuiltInImages builtInImages(const Program& program) {
    const auto image = [&](int entry) {
        return GlImage{program.textures[entry].glName, BUILT_IN_REPEAT, BUILT_IN_REPEAT};
    };
    return {image(FLOOR_IMAGE), image(ROOF_IMAGE), image(WALL_IMAGE)};
}

void printWarnings(const std::vector<MapMessage>& messages,
                   const std::vector<std::string>& problems) {
    for (const MapMessage& message : messages) {
        std::fprintf(stderr, "%s\n", formatMessage(message).c_str());
    }
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
}

// The file's messages and the problems of its upload, on standard error and as the program's
// level messages (the problems as warnings).
void takeLevelMessages(Program& program, const LevelFile& file,
                       std::vector<std::string>& problems) {
    printWarnings(file.messages, problems);
    program.levelMessages = file.messages;
    for (std::string& problem : problems) {
        program.levelMessages.push_back(
            mapMessage(MessageSeverity::Warning, file.path, {}, std::move(problem)));
    }
}

// Where the level puts the camera and Space takes it back.
void takeStart(Program& program, const MapWorld& map) {
    program.startPosition = map.spawnEye;
    program.startOrientation = mapFacing(map.spawnYaw, 0.0f);
    program.levelTransform = map.transform;
}

// The camera's sphere needs this much room around its centre.
constexpr float CAMERA_ROOM = 1.0f;

// The middle of an open leaf: the average of its portals' corners, which all lie on the convex
// leaf's boundary.
bool leafMiddle(const BspNode& leaf, Vector& middle) {
    Vector sum;
    int corners = 0;
    leaf.portals.forEach([&](const Portal& portal) {
        for (const Vertex& vertex : portal.vertices) {
            sum = sum + vertex.position;
            ++corners;
        }
    });
    if (corners == 0) {
        return false;
    }
    middle = sum * (1.0f / static_cast<float>(corners));
    return true;
}

// The point itself in open space, else the nearest middle of an open leaf with room for the
// camera, else the nearest middle of any open leaf; the point when the world has no open leaf.
Vector nearestOpenPlace(const World& world, Vector point) {
    if (inOpenSpace(world, point, CAMERA_ROOM)) {
        return point;
    }
    Vector roomy = point;
    Vector any = point;
    float roomyDistance = std::numeric_limits<float>::max();
    float anyDistance = roomyDistance;
    world.tree.leafList.forEach([&](const NodeRef& ref) {
        Vector middle;
        if (ref.node->portalCount == 0 || !leafMiddle(*ref.node, middle)) {
            return;
        }
        const Vector offset = middle - point;
        const float distance = dotProduct(offset, offset);
        if (distance < anyDistance) {
            anyDistance = distance;
            any = middle;
        }
        if (distance < roomyDistance && inOpenSpace(world, middle, CAMERA_ROOM)) {
            roomyDistance = distance;
            roomy = middle;
        }
    });
    return roomyDistance < std::numeric_limits<float>::max() ? roomy : any;
}

// Nothing may point into the old tree: the bullets' target leaves and polygons, the particles'
// leaves, the walk's leaves of the last frame.
void forgetOldWorld(Program& program) {
    for (Bullet& bullet : program.bullets->bullets) {
        bullet.active = false;
        bullet.searching = false;
        bullet.target = nullptr;
        bullet.leaf = 0;
        bullet.targetLeaf = 0;
        bullet.targetPolygon = 0;
    }
    clearParticleSystems(program.particleManager);
    program.currentLeaf = 0;
    program.visibleLeaves.clear();
    program.drawnLeaves.clear();
    program.nearPolygons = NearPolygons{};
}

} // namespace

bool buildMapLevel(const LevelFileSource& source, const GlCapabilities& capabilities,
                   BuiltLevel& level) {
    if (!buildLevelFile(source, level.world, *level.file)) {
        return false;
    }
    buildCollisionTree(level.collision, level.file->map.collision);
    StageClock timer(level.file->times);
    level.gl = prepareLevelFileGl(*level.file, capabilities);
    timer.stage("prepare");
    return true;
}

GlCapabilities mapLevelCapabilities(const Program& program) {
    return queryGlCapabilities(program.platform.window().glFunctionLookup());
}

std::unique_ptr<LevelFileUpload> startMapLevelUpload(const Program& program, BuiltLevel& level,
                                                     const GlCapabilities& capabilities) {
    return std::make_unique<LevelFileUpload>(*level.file, std::move(level.gl), capabilities,
                                             builtInImages(program));
}

void swapInMapLevel(Program& program, BuiltLevel& level, LevelFileUpload& upload) {
    LevelFile& file = *level.file;
    StageClock timer(file.times);
    {
        std::vector<std::string> problems;
        LevelFileGl gl = upload.take(problems);
        takeLevelMessages(program, file, problems);
        std::swap(program.levelFileGl, gl);
        releaseLevelFile(gl);
    }
    swapWorlds(program.world, level.world);
    std::swap(program.collisionTree, level.collision);
    forgetOldWorld(program);
    takeStart(program, file.map);
    for (int i = 0; i <= lastCameraIndex; ++i) {
        Camera& camera = program.cameras[i];
        camera.position = nearestOpenPlace(program.world, camera.position);
    }
    reachFarDistance(program.frustum, levelFarDistance(program.world));
    program.levelVersion += 1;
    timer.stage("swap");
    std::swap(program.levelFile, level.file);
}

bool loadMapLevel(Program& program) {
    if (!checkTextureFolders(program)) {
        return false;
    }
    auto file = std::make_unique<LevelFile>();
    const LevelFileSource source{*program.mapPath, program.textureFolders};
    if (!buildLevelFile(source, program.world, *file)) {
        if (file->messages.empty()) {
            file->messages.push_back(mapMessage(MessageSeverity::Error, source.path, {},
                                                "the level could not be compiled"));
        }
        program.levelMessages = file->messages;
        showMessages(program, file->messages);
        return false;
    }
    std::vector<std::string> problems;
    uploadLevelFile(*file, mapLevelCapabilities(program), builtInImages(program),
                    program.levelFileGl, problems);
    takeLevelMessages(program, *file, problems);
    collectCollisionPolygons(program, file->map);
    takeStart(program, file->map);
    program.levelHasSplines =
        std::filesystem::path(program.splinePath).filename() != DEFAULT_SPLINE_FILE;
    program.levelFile = std::move(file);
    program.levelVersion = 1;
    return true;
}

// The camera looks along its own −z; a yaw of θ degrees looks along (cos θ, 0, −sin θ), which
// is −z turned by 90° − θ about y. The pitch then tilts the view about the camera's own x axis.
Quaternion mapFacing(float yawDegrees, float pitchDegrees) {
    const float yawHalf = 0.5f * degToRad * (90.0f - yawDegrees);
    Quaternion facing(0.0f, std::sin(yawHalf), 0.0f, std::cos(yawHalf));
    const float pitchHalf = 0.5f * degToRad * pitchDegrees;
    facing.preMultiply({-std::sin(pitchHalf), 0.0f, 0.0f, std::cos(pitchHalf)});
    return facing;
}

void placeCameraInMap(const Program& program, Camera& camera, const Vector3d& eye, float yawDegrees,
                      float pitchDegrees) {
    const Vector3d world = program.levelTransform.apply(eye);
    camera.position = Vector(static_cast<float>(world.x), static_cast<float>(world.y),
                             static_cast<float>(world.z));
    camera.orientation = mapFacing(yawDegrees, pitchDegrees);
    camera.pitchRate = 0.0f;
    camera.yawRate = 0.0f;
    camera.rollRate = 0.0f;
    camera.moveX = 0.0f;
    camera.moveY = 0.0f;
    camera.moveZ = 0.0f;
}

// The view is the camera's −z; in map coordinates the world's (x, y, z) is (x, −z, y).
MapFacing facingInMap(const Camera& camera) {
    const Vector view = camera.zAxis() * -1.0f;
    const float up = std::max(-1.0f, std::min(1.0f, view.y));
    return {std::atan2(-view.z, view.x) / degToRad, std::asin(up) / degToRad};
}

// Mouse right of the centre turns right, below it looks down: both lower the map's angles. A
// camera that does not turn keeps its orientation as it is, not one rebuilt from its angles.
void turnUpright(Camera& camera) {
    if (camera.yawRate == 0.0f && camera.pitchRate == 0.0f) {
        return;
    }
    MapFacing facing = facingInMap(camera);
    facing.yaw -= camera.yawRate * camera.frameTime;
    facing.pitch -= camera.pitchRate * camera.frameTime;
    facing.pitch = std::max(-MAX_UPRIGHT_PITCH, std::min(MAX_UPRIGHT_PITCH, facing.pitch));
    camera.orientation = mapFacing(facing.yaw, facing.pitch);
}

Vector3d eyeInMap(const Program& program, const Camera& camera) {
    const Vector& eye = camera.position;
    return program.levelTransform.toMap(Vector3d(eye.x, eye.y, eye.z));
}
