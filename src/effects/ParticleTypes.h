// The three kinds of particle system: white sparks where a bullet hits a wall, a red fountain
// that fades to white and falls, and green particles that bounce between floor and ceiling for
// ever. Every motion constant is per update (one frame).
#pragma once

#include "effects/Particles.h"

struct Texture;

// Sparks.
inline constexpr float SPARK_GRAVITY = 0.002f;
inline constexpr float SPARK_LIFE_LOSS = 0.002f;
inline constexpr float SPARK_HIT_LIFE_LOSS = 0.2f;
inline constexpr float SPARK_SIZE = 0.8f;
// The number of sparks is SPARK_COUNT_BASE plus 0 … SPARK_COUNT_SPREAD − 1.
inline constexpr int SPARK_COUNT_BASE = 2;
inline constexpr int SPARK_COUNT_SPREAD = 6;

// Fountain.
inline constexpr int FOUNTAIN_PARTICLE_COUNT = 80;
inline constexpr float FOUNTAIN_GRAVITY = 0.003f;
inline constexpr float FOUNTAIN_LIFE_LOSS = 0.003f;
inline constexpr float FOUNTAIN_HIT_LIFE_LOSS = 0.3f;
// Added to each colour component per update, up to 1: red to white in about 167 updates.
inline constexpr float FOUNTAIN_COLOUR_STEP = 0.006f;
inline constexpr float FOUNTAIN_SIZE = 3.0f;

// Bouncing particles.
inline constexpr int BOUNCE_PARTICLE_COUNT = 20;
inline constexpr float BOUNCE_SIZE = 3.0f;
inline constexpr float BOUNCE_COLOUR[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// What is left of a particle's speed after it hits a wall (sparks and fountain).
inline constexpr double HIT_SPEED_FACTOR = 0.3333333333333333;

// The three systems start-up creates, in this order.
inline const Vector FOUNTAIN_POSITION{0.0f, -10.0f, -30.0f};
inline const Vector FIRST_BOUNCER_POSITION{-10.0f, -10.0f, -30.0f};
inline const Vector SECOND_BOUNCER_POSITION{10.0f, -10.0f, -30.0f};

class SparkSystem : public ParticleSystem {
public:
    explicit SparkSystem(const ParticleSettings& settings) : ParticleSystem(settings) {}
    void initParticle(Particle& particle) override;
    void update(const LevelTree& level) override;
    void draw(int leaf) const override;
};

class FountainSystem : public ParticleSystem {
public:
    explicit FountainSystem(const ParticleSettings& settings) : ParticleSystem(settings) {}
    void initParticle(Particle& particle) override;
    void update(const LevelTree& level) override;
    void draw(int leaf) const override;
};

class BounceSystem : public ParticleSystem {
public:
    explicit BounceSystem(const ParticleSettings& settings) : ParticleSystem(settings) {}
    void initParticle(Particle& particle) override;
    void update(const LevelTree& level) override;
    void draw(int leaf) const override;
};

// A burst of sparks at the point hit, flying on along the bullet's last step from previous.
// textures is the texture table (its names are read now).
SparkSystem& spawnSparks(ParticleManager& manager, const Texture* textures, Vector previous,
                         Vector hit);
FountainSystem& createFountain(ParticleManager& manager, const Texture* textures, Vector position);
BounceSystem& createBouncer(ParticleManager& manager, const Texture* textures, Vector position);

// The fountain and the two bouncers of start-up, at their fixed positions.
void createStartUpSystems(ParticleManager& manager, const Texture* textures);

// "spark", "fountain" or "bounce" (for state dumps and tools).
const char* particleSystemKind(const ParticleSystem& system);
