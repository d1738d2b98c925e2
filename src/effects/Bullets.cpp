// Bullets from firing to impact: the box meshes, the target search, the flight and the impact with
// its sparks and decal, the view test and decal placement, and the two flash billboards.
#include "effects/Bullets.h"

#include "collision/Collision.h"
#include "effects/EffectDrawing.h"
#include "effects/ParticleTypes.h"
#include "render/Frustum.h"
#include "render/Texture.h"
#include "world/Bsp.h"

#include <GL/gl.h>

#include <cmath>
#include <optional>

namespace {

// The box mesh in the bullet's own coordinates (x right, y up, −z forward).
constexpr float BOX_CORNERS[8][3] = {
    {-0.05f, 0.05f, 0.0f},  {0.05f, 0.05f, 0.0f},  {0.05f, 0.05f, -0.2f},  {-0.05f, 0.05f, -0.2f},
    {-0.05f, -0.05f, 0.0f}, {0.05f, -0.05f, 0.0f}, {0.05f, -0.05f, -0.2f}, {-0.05f, -0.05f, -0.2f},
};
// Two per face: top, bottom, back, front, left, right.
constexpr int BOX_TRIANGLES[BULLET_TRIANGLE_COUNT][3] = {
    {0, 2, 3}, {0, 1, 2}, {5, 7, 6}, {5, 4, 7}, {4, 1, 0}, {4, 5, 1},
    {6, 3, 2}, {6, 7, 3}, {7, 0, 3}, {7, 4, 0}, {5, 2, 1}, {5, 6, 2},
};
constexpr float EVEN_TRIANGLE_UV[3][2] = {{0, 0}, {1, 1}, {0, 1}};
constexpr float ODD_TRIANGLE_UV[3][2] = {{0, 0}, {1, 0}, {1, 1}};

// Points farther than this from the camera are never in view.
constexpr float VIEW_DISTANCE_LIMIT = 2000000.0f;

// Where the muzzle flash sits in the shooter's coordinates: ahead of and below the eye.
constexpr float MUZZLE_OFFSET[3] = {0.0f, -4.0f, -10.0f};

// ---- The box mesh ----

void fillBoxMesh(Polygon* triangles, unsigned int texture) {
    for (int i = 0; i < BULLET_TRIANGLE_COUNT; ++i) {
        Polygon& triangle = triangles[i];
        triangle.scaleU = triangle.scaleV = 1.0f;
        triangle.shiftU = triangle.shiftV = triangle.rotation = 0.0f;
        triangle.texture = texture;
        triangle.vertexCount = 3;
        const float(*uv)[2] = i % 2 == 0 ? EVEN_TRIANGLE_UV : ODD_TRIANGLE_UV;
        for (int k = 0; k < 3; ++k) {
            const float* corner = BOX_CORNERS[BOX_TRIANGLES[i][k]];
            Vertex& vertex = triangle.vertices[k];
            vertex.position.set(corner[0], corner[1], corner[2]);
            // The drawer lights the box with vertex 0's normal, which the mesh leaves zero.
            vertex.normal.zero();
            vertex.u = uv[k][0];
            vertex.v = uv[k][1];
        }
    }
}

// ---- The view test ----

// The normals of the five planes through the eye that bound the view (right, left, top, bottom
// and the eye's own), from the first three entries of the clip matrix's rows.
struct ViewPlanes {
    Vector right;
    Vector left;
    Vector top;
    Vector bottom;
    Vector ahead;
};

// Reads the current OpenGL view: two glGets and a matrix product, so a search reads it once.
ViewPlanes currentViewPlanes() {
    float c[16];
    readClipMatrix(c);
    Vector rows[4];
    for (int i = 0; i < 4; ++i) {
        rows[i].set(c[i], c[4 + i], c[8 + i]);
    }
    return {rows[3] - rows[0], rows[3] + rows[0], rows[3] - rows[1], rows[3] + rows[1],
            rows[2] - rows[3]};
}

bool isInView(const ViewPlanes& view, const Camera& camera, Vector point) {
    const Vector d = point - camera.position;
    return dotProduct(view.right, d) > 0.0f && dotProduct(view.left, d) > 0.0f &&
           dotProduct(view.top, d) > 0.0f && dotProduct(view.bottom, d) > 0.0f &&
           dotProduct(view.ahead, d) > 0.0f && magnitude(d) < VIEW_DISTANCE_LIMIT;
}

// ---- Target search and impact ----

// Calls visit(id, leaf) for every leaf marked visible, in id order.
template <typename Visit> void forEachVisibleLeaf(const BulletFrame& frame, const Visit& visit) {
    if (frame.visibleLeaves) {
        for (const int id : *frame.visibleLeaves) {
            BspNode* leaf = findLeafNode(frame.level.tree, id);
            if (leaf && leaf->visible) {
                visit(id, leaf);
            }
        }
        return;
    }
    // One walk along the leaf list, which is in id order.
    frame.level.tree.leafList.forEach([&](const NodeRef& ref) {
        if (ref.node->visible) {
            visit(ref.key, ref.node);
        }
    });
}

// The nearest polygon of a visible leaf that the bullet's line meets ahead of it, in view.
// A candidate no nearer than the best so far cannot win, so the view and triangle tests (the
// latter three arc cosines) run only for one that is nearer: the same winner at a fraction of
// the cost.
void searchTarget(Bullet& bullet, const BulletFrame& frame, const ViewPlanes& view) {
    float best = TARGET_SEARCH_START;
    const Vector farPoint = bullet.position - bullet.direction * TARGET_SEARCH_LENGTH;
    forEachVisibleLeaf(frame, [&](int id, BspNode* leaf) {
        const int polygonCount = leaf->polygonCount();
        for (int k = 0; k < polygonCount; ++k) {
            const Polygon& polygon = leaf->polygons[k];
            const Vertex& v0 = polygon.vertices[0];
            const Plane plane{v0.normal, v0.position};
            // Only a wall the bullet is in front of can be hit.
            if (classifyPoint(bullet.position, plane) != Side::Front) {
                continue;
            }
            const Vector crossing = linePlaneIntersection(bullet.position, farPoint, plane);
            const float distance = (crossing - bullet.position).length();
            if (!(distance < best) || !isInView(view, frame.camera, crossing) ||
                !pointInTriangle(crossing, v0.position, polygon.vertices[1].position,
                                 polygon.vertices[2].position)) {
                continue;
            }
            best = distance;
            bullet.searching = false;
            bullet.hitPoint = crossing;
            bullet.targetLeaf = id;
            bullet.target = leaf;
            bullet.targetPolygon = k;
        }
    });
}

// The bullet has reached its target's plane: sparks, and a decal with the impact flash while
// the leaf has room for one.
void impact(Bullet& bullet, BspNode& leaf, const Polygon& target, BulletState& state,
            const BulletFrame& frame, ParticleManager& particles, const Texture* textures) {
    bullet.active = false;
    const Vector crossing =
        linePlaneIntersection(bullet.previousPosition, bullet.position,
                              {target.vertices[0].normal, target.vertices[0].position});
    spawnSparks(particles, textures, bullet.previousPosition, crossing);
    if (leaf.decalCount >= state.maxDecalsPerLeaf) {
        return;
    }
    leaf.decalCount += 1;
    auto decal = std::make_unique<Decal>();
    decal->kind = frame.burnDecals ? 1 : 0;
    decal->size = frame.burnDecals ? BURN_DECAL_SIZE : BULLET_HOLE_SIZE;
    decal->key = leaf.decalCount;
    decal->position = bullet.hitPoint;
    decal->framesLeft = DECAL_LIFETIME;
    placeDecal(bullet.hitPoint, target, *decal);
    leaf.decals.insert(decal.release());
    state.impactFlash.position = bullet.hitPoint;
    state.impactFlash.due = true;
}

// ---- The flashes ----

void drawImpactFlash(const Decal& flash, const Texture* textures) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const Vector right = normalized({m[0], m[4], m[8]});
    const Vector up = normalized({m[1], m[5], m[9]});

    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textures[IMPACT_FLASH_IMAGE].glName);
    const Vector c = flash.position;
    drawTexturedQuad({c - right - up, c + right - up, c + right + up, c - right + up});
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_LIGHTING);
}

void drawMuzzleFlash(const Decal& flash, const Texture* textures) {
    glPushMatrix();
    glTranslatef(flash.anchor.x, flash.anchor.y, flash.anchor.z);
    Matrix rotation;
    rotation.fromQuaternion(flash.orientation);
    glMultMatrixf(rotation.m);
    glTranslatef(MUZZLE_OFFSET[0], MUZZLE_OFFSET[1], MUZZLE_OFFSET[2]);

    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, textures[MUZZLE_FLASH_IMAGE].glName);
    glDisable(GL_CULL_FACE);
    const float s = flash.size;
    drawTexturedQuad({{-s, -s, 0.0f}, {s, -s, 0.0f}, {s, s, 0.0f}, {-s, s, 0.0f}});
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

} // namespace

// ---- The bullet table ----

void buildBulletMeshes(BulletState& state, const Texture* textures) {
    for (Bullet& bullet : state.bullets) {
        bullet.triangles = std::make_unique<Polygon[]>(BULLET_TRIANGLE_COUNT);
        fillBoxMesh(bullet.triangles.get(), textures[BURN_DECAL_IMAGE].glName);
        bullet.triangleCount = BULLET_TRIANGLE_COUNT;
        bullet.active = false;
    }
}

void setFlashSizes(BulletState& state) {
    state.muzzleFlash.size = FLASH_SIZE;
    state.impactFlash.size = FLASH_SIZE;
}

int freeBulletSlot(const BulletState& state) {
    for (int i = 0; i < BULLET_COUNT; ++i) {
        if (!state.bullets[i].active) {
            return i;
        }
    }
    return -1;
}

void fireBullet(BulletState& state, int slot, const Camera& camera) {
    if (slot < 0 || slot >= BULLET_COUNT) {
        return;
    }
    Bullet& bullet = state.bullets[slot];
    bullet.active = true;
    bullet.searching = true;
    bullet.target = nullptr;
    bullet.direction = camera.zAxis();
    bullet.orientation = camera.orientation;
    bullet.position = camera.position;
    bullet.startPosition = camera.position;
    bullet.previousPosition = camera.position;
    state.muzzleFlash.due = true;
}

void setBulletFrameTime(BulletState& state, float frameTime) {
    for (Bullet& bullet : state.bullets) {
        bullet.frameTime = frameTime;
    }
}

// ---- The frame's update ----

void updateBullets(BulletState& state, const BulletFrame& frame, ParticleManager& particles,
                   const Texture* textures) {
    const float speed = frame.slowBullets ? SLOW_BULLET_SPEED : BULLET_SPEED;
    // Read when the first search needs it; nothing in the update changes the view.
    std::optional<ViewPlanes> view;
    for (Bullet& bullet : state.bullets) {
        if (!bullet.active) {
            continue;
        }
        if (bullet.searching) {
            if (!view) {
                view = currentViewPlanes();
            }
            searchTarget(bullet, frame, *view);
        }

        bullet.previousPosition = bullet.position;
        bullet.position = bullet.position - bullet.direction * (bullet.frameTime * speed);
        bullet.leaf = findLeaf(bullet.position, frame.level.root);

        if (!bullet.searching) {
            BspNode* leaf = bullet.target;
            if (leaf && bullet.targetPolygon < leaf->polygonCount()) {
                const Polygon& target = leaf->polygons[bullet.targetPolygon];
                const Vertex& v0 = target.vertices[0];
                // On or past the plane: the bullet has reached the wall.
                if (classifyPoint(bullet.position, {v0.normal, v0.position}) != Side::Front) {
                    impact(bullet, *leaf, target, state, frame, particles, textures);
                }
            }
        }

        // Checked after the impact, so an impact far from the camera still counts.
        if ((bullet.position - frame.camera.position).length() > BULLET_RANGE) {
            bullet.active = false;
        }
    }
}

// ---- View test and decals ----

bool isInView(const Camera& camera, Vector point) {
    return isInView(currentViewPlanes(), camera, point);
}

void placeDecal(Vector point, const Polygon& polygon, Decal& decal) {
    const Vector n = polygon.vertices[0].normal;
    const Vector a = normalized({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
    int h = 2;
    if (a.x > a.y && a.x > a.z) {
        h = 0;
    } else if (a.y > a.x && a.y > a.z) {
        h = 1;
    }

    Vector t;
    if (a.x != 1.0f && a.y != 1.0f && a.z != 1.0f) {
        t.set(h == 0 ? 1.0f : 0.0f, h == 1 ? 1.0f : 0.0f, h == 2 ? 1.0f : 0.0f);
        t.leftCross(n);
    } else if (h == 0) {
        // A wall square to an axis gets a fixed tangent, so its decals line up with the walls.
        t.set(0.0f, 0.0f, n.x > 0.0f ? -1.0f : 1.0f);
    } else if (h == 1) {
        t.set(0.0f, 0.0f, -1.0f);
    } else {
        t.set(n.z, 0.0f, 0.0f);
    }
    Vector b = n * -1.0f;
    b.leftCross(t);
    b.normalize();
    t.normalize();

    const float s = decal.size;
    decal.corners[0].position = point + (t * -1.0f - b) * s;
    decal.corners[1].position = point + (t - b) * s;
    decal.corners[2].position = point + (t + b) * s;
    decal.corners[3].position = point + (b - t) * s;
}

// ---- Flashes and release ----

FlashesDrawn drawFlashes(BulletState& state, const Camera& camera, const Texture* textures) {
    FlashesDrawn drawn;
    if (state.impactFlash.due) {
        state.impactFlash.due = false;
        drawImpactFlash(state.impactFlash, textures);
        drawn.impact = true;
    }
    if (state.muzzleFlash.due) {
        state.muzzleFlash.due = false;
        state.muzzleFlash.anchor = camera.position;
        state.muzzleFlash.orientation = camera.orientation;
        drawMuzzleFlash(state.muzzleFlash, textures);
        drawn.muzzle = true;
    }
    return drawn;
}

void releaseBullets(BulletState& state) {
    for (Bullet& bullet : state.bullets) {
        bullet.triangles.reset();
        bullet.triangleCount = 0;
        bullet.active = false;
    }
}
