// The particle framework: the base system's particles and billboards, the manager, the
// particles' collision with the level, and the per-frame leaf update and drawing.
#include "effects/Particles.h"

#include "collision/Collision.h"
#include "effects/EffectDrawing.h"
#include "world/Bsp.h"

#include <GL/gl.h>

#include <cstdlib>

ParticleSystem::ParticleSystem(const ParticleSettings& settings)
    : particleCount(settings.particleCount),
      texture(settings.texture), colour{settings.colour[0], settings.colour[1], settings.colour[2]},
      origin(settings.origin), direction(settings.direction), travel(settings.travel) {}

void ParticleSystem::initParticle(Particle&) {}

void ParticleSystem::prepareParticle(Particle&) {}

void ParticleSystem::update(const LevelTree&) {}

void ParticleSystem::draw(int) const {}

void ParticleSystem::createParticles() {
    for (int i = 1; i <= particleCount; ++i) {
        auto particle = std::make_unique<Particle>();
        initParticle(*particle);
        prepareParticle(*particle);
        particle->key = i;
        particles.insert(particle.release());
    }
}

int ParticleSystem::liveCount() const {
    int count = 0;
    for (int i = 1; i <= particleCount; ++i) {
        const Particle* particle = particles.find(i);
        if (particle && particle->alive) {
            ++count;
        }
    }
    return count;
}

void ParticleSystem::drawBillboards(int leaf, const float* fixedColour) const {
    // The state is set at the leaf's first particle of this system and put back after its last:
    // most leaves the drawer visits hold none.
    bool begun = false;
    Vector right;
    Vector up;
    // One walk along the list, keyed 1 … particleCount in chain order, rather than a lookup
    // from the head for each key.
    particles.forEach([&](const Particle& particle) {
        if (particle.key > particleCount) {
            return false;
        }
        if (particle.leaf != leaf || !particle.alive) {
            return true;
        }
        if (!begun) {
            float m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            right = normalized({m[0], m[4], m[8]});
            up = normalized({m[1], m[5], m[9]});
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDisable(GL_LIGHTING);
            glBindTexture(GL_TEXTURE_2D, texture);
            begun = true;
        }
        const Vector r = right * (particle.width * 0.5f);
        const Vector u = up * (particle.height * 0.5f);
        if (fixedColour) {
            glColor4f(fixedColour[0], fixedColour[1], fixedColour[2], fixedColour[3]);
        } else {
            glColor4f(particle.red, particle.green, particle.blue, particle.alpha);
        }
        const Vector p = particle.position;
        drawTexturedQuad({p - r - u, p + r - u, p + r + u, p - r + u});
        return true;
    });
    if (begun) {
        glEnable(GL_LIGHTING);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

ParticleSystem& addSystem(ParticleManager& manager, std::unique_ptr<ParticleSystem> system) {
    system->createParticles();
    manager.systemCount += 1;
    system->key = manager.systemCount;
    ParticleSystem* added = system.release();
    manager.systems.insert(added);
    return *added;
}

ParticleSystem* findSystem(const ParticleManager& manager, int key) {
    return manager.systems.find(key);
}

float random01() {
    // The generator's range differs between C libraries; the engine's random choices are made
    // with fifteen bits, scaled by 1/32767 as the effects were tuned.
    constexpr float SCALE = 1.0f / 32767.0f;
    return float(std::rand() % 32768) * SCALE;
}

namespace {

// Whether the step ends behind the polygon's plane with its line's crossing (which goes to
// crossing) inside the triangle.
bool endsBehind(const Polygon& polygon, Vector start, Vector end, Vector& crossing) {
    const Vertex& v0 = polygon.vertices[0];
    const Plane plane{v0.normal, v0.position};
    // Only an end point clearly behind the plane counts; the start is not classified.
    if (classifyPoint(end, plane) != Side::Back) {
        return false;
    }
    crossing = linePlaneIntersection(start, end, plane);
    return pointInTriangle(crossing, v0.position, polygon.vertices[1].position,
                           polygon.vertices[2].position);
}

// The first polygon of the leaf, in array order, behind whose plane the step ends and whose
// triangle holds the step's crossing.
bool hitInLeaf(const BspNode& leaf, Vector start, Vector& end, Vector& normal) {
    for (const Polygon& polygon : leaf.polygons) {
        Vector crossing;
        if (endsBehind(polygon, start, end, crossing)) {
            normal = normalized(polygon.faceNormal());
            end = crossing;
            return true;
        }
    }
    return false;
}

// The nearest crossing of the step with a polygon of a leaf its line passes through: the leaves
// in front of and behind each node plane the step touches, front and back alike when it crosses
// the plane.
struct LeafSweep {
    Vector start;
    Vector end;
    bool found = false;
    float nearest = 0.0f;
    Vector crossing;
    Vector normal;
};

void sweepLeaves(const BspNode& node, LeafSweep& sweep) {
    if (node.isLeaf) {
        for (const Polygon& polygon : node.polygons) {
            Vector crossing;
            // A plane the whole step is behind is no wall it goes through.
            if (!endsBehind(polygon, sweep.start, sweep.end, crossing) ||
                classifyPoint(sweep.start, polygon.plane()) == Side::Back) {
                continue;
            }
            const float distance = magnitude(crossing - sweep.start);
            if (!sweep.found || distance < sweep.nearest) {
                sweep.found = true;
                sweep.nearest = distance;
                sweep.crossing = crossing;
                sweep.normal = normalized(polygon.faceNormal());
            }
        }
        return;
    }
    const Plane plane = node.partition.plane();
    const Side startSide = classifyPoint(sweep.start, plane);
    const Side endSide = classifyPoint(sweep.end, plane);
    if (startSide != Side::Back || endSide != Side::Back) {
        sweepLeaves(*node.front, sweep);
    }
    if (startSide == Side::Back || endSide == Side::Back) {
        sweepLeaves(*node.back, sweep);
    }
}

// A leaf no portal leads into lies outside the level (inside its solids); the built-in level
// has none.
bool outsideLevel(const BspNode& leaf) {
    return leaf.portalCount == 0;
}

} // namespace

bool collideParticle(Vector start, Vector& end, Vector& normal, const LevelTree& level) {
    const BspNode& startLeaf = findLeafNodeAt(start, level.root);
    if (hitInLeaf(startLeaf, start, end, normal)) {
        return true;
    }
    // A step across a leaf boundary can leave through a surface of the leaf it enters (the
    // roof over room A begins where its walls' leaf ends).
    const BspNode& endLeaf = findLeafNodeAt(end, level.root);
    if (&endLeaf == &startLeaf) {
        return false;
    }
    if (hitInLeaf(endLeaf, start, end, normal)) {
        return true;
    }
    if (!outsideLevel(endLeaf)) {
        return false;
    }
    // In a level file's small leaves a step can pass through several of them and leave through
    // a wall of one in between: the nearest wall on its way stops it. Where no wall's triangle
    // holds the crossing (a crack between two faces) it turns straight back, into the leaves
    // it came through.
    LeafSweep sweep;
    sweep.start = start;
    sweep.end = end;
    sweepLeaves(level.root, sweep);
    if (sweep.found) {
        end = sweep.crossing;
        normal = sweep.normal;
    } else {
        normal = normalized(start - end);
        end = start;
    }
    return true;
}

bool moveParticle(Particle& particle, const LevelTree& level, Vector& reflected) {
    Vector end = particle.position + particle.velocity;
    Vector normal;
    if (!collideParticle(particle.position, end, normal, level)) {
        particle.position = particle.position + particle.velocity;
        return false;
    }
    // The particle takes the whole reflected step from where it was, not from the hit.
    reflected = reflect(particle.velocity, normal);
    Vector reflectedEnd = particle.position + reflected;
    Vector second;
    if (collideParticle(particle.position, reflectedEnd, second, level)) {
        // In a corner the reflected step would leave through the other surface: the particle
        // turns off that one too and waits where it is for this update.
        reflected = reflect(reflected, second);
        return true;
    }
    particle.position = particle.position + reflected;
    return true;
}

Vector reflect(Vector velocity, Vector normal) {
    const float along = dotProduct(velocity, normal);
    return velocity - normal * along - normal * along;
}

void clearParticleSystems(ParticleManager& manager) {
    for (; manager.systemCount > 0; --manager.systemCount) {
        ParticleSystem* system = manager.systems.find(1);
        manager.systems.removeKey(1);
        delete system;
    }
}

void updateParticleLeaves(ParticleManager& manager, const LevelTree& level) {
    int i = 1;
    while (i <= manager.systemCount) {
        ParticleSystem* system = manager.systems.find(i);
        if (!system) {
            ++i;
            continue;
        }
        if (system->liveCount() == 0) {
            // The systems after it move down to key i, so i is looked at again.
            manager.systems.removeKey(i);
            delete system;
            manager.systemCount -= 1;
            continue;
        }
        system->update(level);
        for (int k = 1; k <= system->particleCount; ++k) {
            Particle* particle = system->particles.find(k);
            if (particle) {
                particle->leaf = findLeaf(particle->position, level.root);
            }
        }
        ++i;
    }
}

void drawParticlesInLeaf(const ParticleManager& manager, int leaf) {
    for (int i = 1; i <= manager.systemCount; ++i) {
        if (const ParticleSystem* system = manager.systems.find(i)) {
            system->draw(leaf);
        }
    }
}

void collectParticleLeaves(const ParticleManager& manager, std::vector<int>& leaves) {
    manager.systems.forEach([&](const ParticleSystem& system) {
        system.particles.forEach([&](const Particle& particle) {
            if (particle.alive) {
                leaves.push_back(particle.leaf);
            }
        });
    });
}
