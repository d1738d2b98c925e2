// The particle framework: every particle effect is a ParticleSystem that owns a keyed list of
// Particle records and gives four virtual operations their behaviour; one ParticleManager holds
// every live system. Particles move per frame (no frame-time scaling) and carry the number of
// the BSP leaf that contains them, so the level drawer can draw them leaf by leaf.
#pragma once

#include "containers/LinkedList.h"
#include "math/Vector.h"

#include <memory>
#include <vector>

struct BspNode;
struct BspTree;
struct Polygon;

struct Particle {
    // 1 … particleCount of its system.
    int key = 0;
    bool alive = false;
    // Id of the leaf that contains position, refreshed by updateParticleLeaves.
    int leaf = 0;
    Vector position;
    Vector previousPosition;
    Vector spawnPosition;
    // Displacement per update, in world units per frame.
    Vector velocity;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
    float life = 0.0f;
    // Billboard size in world units.
    float width = 0.0f;
    float height = 0.0f;

    int compare(const Particle& other) const { return compareKeys(key, other.key); }
};

// What a creation function fills in before constructing a system; fields a kind does not use
// stay zero.
struct ParticleSettings {
    int particleCount = 0;
    // OpenGL texture name from the texture table.
    unsigned int texture = 0;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    Vector origin;
    Vector direction;
    // Sparks: the bullet's last step, into the wall.
    Vector travel;
};

// The level as particles and bullets see it: the BSP root to find the leaf of a point in, and
// the tree whose leafList gives a leaf by number.
struct LevelTree {
    const BspNode& root;
    const BspTree& tree;
};

class ParticleSystem {
public:
    virtual ~ParticleSystem() = default;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // (Re)starts one particle: alive, with position, velocity, colour, life and size.
    virtual void initParticle(Particle& particle);
    // Runs once right after initParticle when a particle is created.
    virtual void prepareParticle(Particle& particle);
    // Advances every particle by one frame.
    virtual void update(const LevelTree& level);
    // Draws the live particles whose leaf is the given one.
    virtual void draw(int leaf) const;

    // Makes particleCount particles, keyed 1 … particleCount.
    void createParticles();
    int liveCount() const;

    int compare(const ParticleSystem& other) const { return compareKeys(key, other.key); }

    // Key in the manager's list, 1 … systemCount.
    int key = 0;
    LinkedList<Particle> particles;
    int particleCount = 0;
    unsigned int texture = 0;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    Vector origin;
    Vector direction;
    Vector travel;

protected:
    explicit ParticleSystem(const ParticleSettings& settings);

    // The body of every kind's draw: one additive billboard per live particle of the leaf,
    // facing the camera. With fixedColour null each particle is drawn in its own colour,
    // otherwise every one in that RGBA colour.
    void drawBillboards(int leaf, const float* fixedColour) const;
};

struct ParticleManager {
    int systemCount = 0;
    // Owned; keyed 1 … systemCount.
    LinkedList<ParticleSystem> systems;
};

// Creates the system's particles and appends it to the manager, which owns it from now on.
ParticleSystem& addSystem(ParticleManager& manager, std::unique_ptr<ParticleSystem> system);

// Deletes every system.
void clearParticleSystems(ParticleManager& manager);

// The system with the given key, or null.
ParticleSystem* findSystem(const ParticleManager& manager, int key);

// One of 32768 evenly spaced values from 0 to 1, from the standard generator (seeded by the
// caller with srand).
float random01();

// Whether the particle's step from start to end ends behind a polygon of the leaf that contains
// start (or, for a step into another leaf, of that leaf) with the crossing inside its triangle.
// On a hit, end becomes the crossing and normal the polygon's unit face normal; otherwise both
// are left as they are.
bool collideParticle(Vector start, Vector& end, Vector& normal, const LevelTree& level);

// One update's movement: by the velocity, or, when that step hits the level, by the velocity
// reflected off the surface hit (which goes to reflected; the caller decides the new velocity).
// When the reflected step would hit a second surface the particle stays put and reflected is
// turned off that surface too. Returns whether the particle hit.
bool moveParticle(Particle& particle, const LevelTree& level, Vector& reflected);

// velocity mirrored about the plane with the unit normal.
Vector reflect(Vector velocity, Vector normal);

// The per-frame step: drops every system with no live particle (destroying it), updates the
// others and refreshes each particle's leaf.
void updateParticleLeaves(ParticleManager& manager, const LevelTree& level);

// Draws the particles of one leaf, system by system in key order. The caller has set the
// texture environment to GL_MODULATE with texturing enabled.
void drawParticlesInLeaf(const ParticleManager& manager, int leaf);

// Appends the leaf of every live particle, once per particle, in no particular order.
void collectParticleLeaves(const ParticleManager& manager, std::vector<int>& leaves);
