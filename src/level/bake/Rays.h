// The baker's fast ray through the scene, for the light kinds that cast many rays a lumel (sun,
// sky dome, occlusion, bounce): a walk down the scene's compact tree without recursion or
// allocation that stops at the first leaf that stops light, and tells where it stopped: the
// distance, the open leaf it left, and whether it went into the sky there. It ends as
// traceSegment does; the shadow brushes stop it too.
#pragma once

#include "level/LevelCompiler.h"
#include "level/bake/Trace.h"

#include "level/ThreadPool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

enum class RayEnd {
    // Nothing stopped the ray within its length.
    Open,
    // It went into a solid leaf, a detail brush's inside or a shadow brush, not through a sky
    // face.
    Solid,
    // It went into a solid leaf through a sky face.
    Sky,
};

struct RayHit {
    RayEnd end = RayEnd::Open;
    // Map units along the ray to where it stopped (its length when open).
    double distance = 0.0;
    // The open leaf it crossed last, −1 when it started in a solid one.
    int leaf = -1;
};

class RayTree {
public:
    explicit RayTree(const BakeScene& scene);

    // Scratch for one walk: as deep as the tree, made once per task and reused for every ray.
    struct Stack {
        struct Entry {
            int child;
            double from;
            double to;
        };
        std::vector<Entry> entries;
    };
    Stack makeStack() const;

    // Follows the ray from the point along the unit direction for at most length map units,
    // from the root or from a node hullNode gave for points whose hull holds all of it.
    RayHit cast(const Vector3d& from, const Vector3d& direction, double length, Stack& stack,
                int subtree) const;
    RayHit cast(const Vector3d& from, const Vector3d& direction, double length,
                Stack& stack) const {
        return cast(from, direction, length, stack, scene.level->root);
    }

    // The face of the leaf that the point lies on (within a small distance of its plane and
    // inside its edges), −1 when none does.
    int faceAt(int leaf, const Vector3d& point) const;

    const CompiledLevel& level() const { return *scene.level; }
    // Every sky face of the open leaves.
    const std::vector<const CompiledFace*>& skyFaceList() const { return allSkyFaces; }

private:
    bool onSkyFace(int leaf, const Vector3d& point) const;
    // The distance along the ray at which it first enters a shadow brush within length, or
    // length when it enters none.
    double brushDistance(const Vector3d& from, const Vector3d& direction, double length) const;

    const BakeScene& scene;
    // The sky faces of each open leaf.
    std::vector<std::vector<int>> skyFaces;
    std::vector<const CompiledFace*> allSkyFaces;
    int depth = 0;
};

// The faces go out to the threads in this many runs at most, each run to whichever thread is
// free: the rays a face casts vary by far more than the size of its grid.
inline constexpr int FACE_RUNS = 1024;

// Calls work(f) for every f in [0, count), in runs of neighbouring indices; work(f) must touch
// only what belongs to f, so that the result does not depend on which thread ran it.
template <typename Work> void forEachFace(int count, Work&& work) {
    const int runs = std::min(count, FACE_RUNS);
    runSlices(runs, [&work, runs, count](int run) {
        const int end = static_cast<int>(static_cast<long long>(run + 1) * count / runs);
        for (int f = static_cast<int>(static_cast<long long>(run) * count / runs); f < end; ++f) {
            work(f);
        }
    });
}

// Two unit vectors at right angles to the unit vector and to each other.
void perpendiculars(const Vector3d& axis, Vector3d& first, Vector3d& second);

// Point k of n spread evenly over the unit disc: a spiral whose turns are the golden angle and
// whose radius grows with the square root of k, so that each point stands for an equal area.
void evenDiscPoint(int k, int n, double& x, double& y);

// Where the sky faces lie seen along one direction: a grid across the direction that marks the
// cells the sky faces facing the ray cover (each by its box, so never too few), and how far
// along the direction the farthest of them lies. A ray that starts in an unmarked cell, or
// beyond every sky face, cannot reach the sky and is not cast.
class SkyReach {
public:
    SkyReach(const RayTree& tree, const Vector3d& direction);

    // How long a ray from the point along the direction must be to reach every sky face it
    // could; 0 when it can reach none.
    double reach(const Vector3d& from) const;

private:
    Vector3d across[2];
    double low[2] = {0.0, 0.0};
    int cells[2] = {0, 0};
    double cellSize = 1.0;
    std::vector<std::uint8_t> covered;
    Vector3d direction;
    double farthest = 0.0;
};
