/*
 * Gives the three particle kinds their starting values, motion and drawing, and builds them. A
 * creation function fills in a ParticleSettings and passes it through add to the manager, whose
 * addSystem calls createParticles and so initParticle for every particle. From then on
 * updateParticleLeaves runs update on each system. Sparks and fountain share fallingStep and
 * differ in what they do when it returns false: a spark dies, a fountain particle starts again.
 * Bouncers neither fall nor age.
 */
#include "effects/ParticleTypes.h"

#include "render/Texture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The reflected velocity with a third of its speed left, scaled in double precision.
Vector slowedAfterHit(Vector reflected) {
    // HIT_SPEED_FACTOR is a double, so each product is rounded to float only once; (0.3, −0.6, 0)
    // becomes about (0.1, −0.2, 0).
    return {float(reflected.x * HIT_SPEED_FACTOR), float(reflected.y * HIT_SPEED_FACTOR),
            float(reflected.z * HIT_SPEED_FACTOR)};
}

void placeAtOrigin(Particle& particle, Vector origin) {
    particle.alive = true;
    particle.position = origin;
    // Resetting this too matters on a restart: the particle's last step must not seem to start
    // where its previous life ended.
    particle.previousPosition = origin;
    particle.spawnPosition = origin;
}

// Fountain and bouncer start: mostly along direction, with a little sideways drift.
void launch(Particle& particle, Vector origin, Vector direction) {
    placeAtOrigin(particle, origin);
    // With direction (0, 1, 0), x and z come out between −0.025 and 0.025 and y between 0.125 and
    // 0.375 units per update.
    particle.velocity.x = ((random01() - 0.5f) * 0.2f + direction.x) * 0.25f;
    particle.velocity.y = (random01() - 0.5f + direction.y) * 0.25f;
    particle.velocity.z = ((random01() - 0.5f) * 0.2f + direction.z) * 0.25f;
}

// One update of a particle that falls, fades and bounces off the level losing speed and life.
// False, after only the fall, when its life had already run out.
bool fallingStep(Particle& particle, float gravity, float lifeLoss, float hitLifeLoss,
                 const LevelTree& level) {
    particle.previousPosition = particle.position;
    particle.velocity.y -= gravity;
    if (particle.life <= 0.0f) {
        return false;
    }
    // Alpha takes the life from before this update's losses, so a hit shows in the fade one update
    // later.
    particle.alpha = particle.life;
    particle.life -= lifeLoss;
    Vector reflected;
    // moveParticle has already moved the particle by the full reflected step, or left it in place
    // in a corner; the slowed velocity counts from the next update. For both kinds a hit costs as
    // much life as 100 updates.
    if (moveParticle(particle, level, reflected)) {
        particle.velocity = slowedAfterHit(reflected);
        particle.life -= hitLifeLoss;
    }
    return true;
}

template <typename System> System& add(ParticleManager& manager, const ParticleSettings& settings) {
    // The cast holds because addSystem returns the very object made here. Particles are
    // initialised inside that call, so origin, direction, travel and colour must already be in
    // settings.
    return static_cast<System&>(addSystem(manager, std::make_unique<System>(settings)));
}

} // namespace

void SparkSystem::initParticle(Particle& particle) {
    placeAtOrigin(particle, origin);
    // Unit direction of the bullet's travel, into the wall.
    const Vector d = normalized(travel);
    // A component of d equal to 1 gives 0.25 to 0.75, and one equal to 0 gives −0.25 to 0.25. The
    // burst leans into the wall, and the reflection in moveParticle is what turns sparks back.
    particle.velocity.x = (random01() - 0.5f + d.x) * 0.5f;
    particle.velocity.y = (random01() - 0.5f + d.y) * 0.5f;
    particle.velocity.z = (random01() - 0.5f + d.z) * 0.5f;
    particle.red = particle.green = particle.blue = particle.alpha = 1.0f;
    // About half the sparks start at the full 1, since any random value from 0.5 up is capped; the
    // rest start between 0.5 and 1.
    particle.life = std::min(random01() + 0.5f, 1.0f);
    particle.width = particle.height = SPARK_SIZE;
}

void SparkSystem::update(const LevelTree& level) {
    for (int i = 1; i <= particleCount; ++i) {
        Particle* particle = particles.find(i);
        if (!particle) {
            continue;
        }
        if (!fallingStep(*particle, SPARK_GRAVITY, SPARK_LIFE_LOSS, SPARK_HIT_LIFE_LOSS, level)) {
            // The dead spark stays in the list but is no longer drawn or counted. Once liveCount
            // reaches 0, updateParticleLeaves deletes the whole system.
            particle->alive = false;
        }
    }
}

void SparkSystem::draw(int leaf) const {
    drawBillboards(leaf, nullptr);
}

void FountainSystem::initParticle(Particle& particle) {
    launch(particle, origin, direction);
    particle.red = colour[0];
    particle.green = colour[1];
    particle.blue = colour[2];
    particle.alpha = 1.0f;
    particle.life = 1.0f;
    particle.width = particle.height = FOUNTAIN_SIZE;
}

void FountainSystem::update(const LevelTree& level) {
    for (int i = 1; i <= particleCount; ++i) {
        Particle* particle = particles.find(i);
        if (!particle) {
            continue;
        }
        if (!fallingStep(*particle, FOUNTAIN_GRAVITY, FOUNTAIN_LIFE_LOSS, FOUNTAIN_HIT_LIFE_LOSS,
                         level)) {
            // Restarting in place keeps alive set, so liveCount never falls to 0 through ageing
            // and the fountain is not dropped. The new particle first moves in the next update,
            // but takes its first colour step just below.
            initParticle(*particle);
        }
        particle->red = std::min(particle->red + FOUNTAIN_COLOUR_STEP, 1.0f);
        particle->green = std::min(particle->green + FOUNTAIN_COLOUR_STEP, 1.0f);
        particle->blue = std::min(particle->blue + FOUNTAIN_COLOUR_STEP, 1.0f);
    }
}

void FountainSystem::draw(int leaf) const {
    drawBillboards(leaf, nullptr);
}

void BounceSystem::initParticle(Particle& particle) {
    launch(particle, origin, direction);
    // The colour fields stay unset: these particles are always drawn in BOUNCE_COLOUR.
    particle.life = 1.0f;
    particle.width = particle.height = BOUNCE_SIZE;
}

void BounceSystem::update(const LevelTree& level) {
    for (int i = 1; i <= particleCount; ++i) {
        Particle* particle = particles.find(i);
        if (!particle) {
            continue;
        }
        particle->previousPosition = particle->position;
        // A perfect bounce: the speed never changes.
        Vector reflected;
        // reflected is filled in only on a hit, so without one the velocity must be left alone.
        if (moveParticle(*particle, level, reflected)) {
            particle->velocity = reflected;
        }
    }
}

void BounceSystem::draw(int leaf) const {
    drawBillboards(leaf, BOUNCE_COLOUR);
}

SparkSystem& spawnSparks(ParticleManager& manager, const Texture* textures, Vector previous,
                         Vector hit) {
    ParticleSettings settings;
    // Gives 2 to 7 sparks: a random 17 leaves remainder 5, and 5 + 2 = 7.
    settings.particleCount = std::rand() % SPARK_COUNT_SPREAD + SPARK_COUNT_BASE;
    settings.texture = textures[PARTICLE1_IMAGE].glName;
    settings.origin = hit;
    // Only the direction of this step counts, because initParticle normalises it; a faster bullet
    // does not throw faster sparks.
    settings.travel = hit - previous;
    return add<SparkSystem>(manager, settings);
}

FountainSystem& createFountain(ParticleManager& manager, const Texture* textures, Vector position) {
    ParticleSettings settings;
    settings.particleCount = FOUNTAIN_PARTICLE_COUNT;
    settings.texture = textures[PARTICLE2_IMAGE].glName;
    // Green and blue keep their default 0, which makes the starting colour pure red.
    settings.colour[0] = 1.0f;
    settings.origin = position;
    settings.direction = {0.0f, 1.0f, 0.0f};
    return add<FountainSystem>(manager, settings);
}

BounceSystem& createBouncer(ParticleManager& manager, const Texture* textures, Vector position) {
    ParticleSettings settings;
    settings.particleCount = BOUNCE_PARTICLE_COUNT;
    settings.texture = textures[PARTICLE2_IMAGE].glName;
    settings.origin = position;
    settings.direction = {0.0f, 1.0f, 0.0f};
    return add<BounceSystem>(manager, settings);
}

void createStartUpSystems(ParticleManager& manager, const Texture* textures) {
    // addSystem numbers systems as they are added, so in an empty manager these get keys 1, 2 and
    // 3 and are updated and drawn in that order.
    createFountain(manager, textures, FOUNTAIN_POSITION);
    createBouncer(manager, textures, FIRST_BOUNCER_POSITION);
    createBouncer(manager, textures, SECOND_BOUNCER_POSITION);
}

const char* particleSystemKind(const ParticleSystem& system) {
    if (dynamic_cast<const SparkSystem*>(&system)) {
        return "spark";
    }
    if (dynamic_cast<const FountainSystem*>(&system)) {
        return "fountain";
    }
    if (dynamic_cast<const BounceSystem*>(&system)) {
        return "bounce";
    }
    // Reached by a system that is none of the three kinds, so callers get a printable name and
    // never null.
    return "particles";
}
