#include "app/WalkMovement.h"

#include "objects/Object.h"

#include <algorithm>

namespace {

float toWorld(double mapUnits) {
    return static_cast<float>(mapUnits * MAP_TO_WORLD_SCALE);
}

const Vector UP(0.0f, 1.0f, 0.0f);

// A floor faces up by at most about 45 degrees: the body stands on it; steeper is a wall.
constexpr float MIN_FLOOR_NORMAL = 0.7f;
// How far below the body's bottom a floor still holds it, in map units: above the traces' skin,
// below any gap a player would see.
constexpr double GROUND_PROBE = 2.0;
// Surfaces one move slides along: a wall, the floor and a second wall in a corner leave a fourth
// to spare.
constexpr int MAX_SLIDES = 4;
// A frame is walked in moves of at most this many seconds, and at most MAX_MOVES of them: a
// long frame (a hitch, a debugger's pause) does not fling the body through a whole room.
constexpr float MAX_MOVE_SECONDS = 0.025f;
constexpr int MAX_MOVES = 8;
// A body that overlaps the level is moved in steps of one map unit, at most a body's height.
constexpr double UNSTICK_STEP = 1.0;

struct Wish {
    float forward = 0.0f;
    float right = 0.0f;
    float up = 0.0f;
};

float signOf(float value) {
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

BoxTraceResult trace(WalkBody& body, const WalkLevel& level, Vector from, Vector to) {
    return traceBox(level.tree, from, to, walkHalfExtents(), body.scratch);
}

// A velocity that ran into a surface keeps only its part along it.
Vector clipAgainst(Vector velocity, Vector normal) {
    const float into = dotProduct(velocity, normal);
    return into < 0.0f ? velocity - normal * into : velocity;
}

// The velocity after the latest surface of a move: along it, and along the crease where it meets
// an earlier one the velocity would run into; stopped in a corner of three.
Vector clipAgainstAll(Vector velocity, const Vector* planes, int count) {
    const Vector& latest = planes[count - 1];
    velocity = clipAgainst(velocity, latest);
    for (int i = 0; i < count - 1; ++i) {
        if (dotProduct(velocity, planes[i]) >= 0.0f) {
            continue;
        }
        const Vector crease = crossProduct(planes[i], latest);
        if (dotProduct(crease, crease) == 0.0f) {
            continue;
        }
        const Vector along = normalized(crease);
        velocity = along * dotProduct(velocity, along);
        for (int j = 0; j < count - 1; ++j) {
            if (j != i && dotProduct(velocity, planes[j]) < 0.0f) {
                return {};
            }
        }
    }
    return velocity;
}

// The box moved by velocity over the seconds, sliding along what it meets; velocity keeps only
// what the surfaces left of it.
Vector slideMove(WalkBody& body, const WalkLevel& level, Vector centre, Vector& velocity,
                 float seconds) {
    Vector planes[MAX_SLIDES];
    float left = seconds;
    for (int slide = 0; slide < MAX_SLIDES; ++slide) {
        const BoxTraceResult hit = trace(body, level, centre, centre + velocity * left);
        centre = hit.end;
        if (hit.fraction >= 1.0f) {
            break;
        }
        left -= left * hit.fraction;
        planes[slide] = hit.normal;
        velocity = clipAgainstAll(velocity, planes, slide + 1);
        if (dotProduct(velocity, velocity) == 0.0f) {
            break;
        }
    }
    return centre;
}

bool isFloor(const BoxTraceResult& hit) {
    return hit.fraction < 1.0f && hit.normal.y >= MIN_FLOOR_NORMAL;
}

BoxTraceResult probeFloor(WalkBody& body, const WalkLevel& level, Vector centre) {
    return trace(body, level, centre, centre - UP * toWorld(GROUND_PROBE));
}

bool onFloor(WalkBody& body, const WalkLevel& level, Vector centre) {
    return isFloor(probeFloor(body, level, centre));
}

float flatDistanceSquared(Vector a, Vector b) {
    const float x = a.x - b.x;
    const float z = a.z - b.z;
    return x * x + z * z;
}

// On the ground the move is tried twice: as it is, and lifted by a step, across, and set down
// again on what is there. The one that got farther across wins, so a step is climbed and a
// wall taller than one is not.
Vector groundMove(WalkBody& body, const WalkLevel& level, Vector start, float seconds) {
    const Vector wanted = body.velocity;
    Vector plainVelocity = wanted;
    const Vector plain = slideMove(body, level, start, plainVelocity, seconds);
    body.velocity = plainVelocity;
    if (!body.onGround) {
        return plain;
    }
    const Vector lifted = trace(body, level, start, start + UP * toWorld(WALK_STEP_HEIGHT)).end;
    Vector steppedVelocity = wanted;
    const Vector across = slideMove(body, level, lifted, steppedVelocity, seconds);
    const BoxTraceResult down = trace(body, level, across, across - UP * (lifted.y - start.y));
    if (!isFloor(down) ||
        flatDistanceSquared(down.end, start) <= flatDistanceSquared(plain, start)) {
        return plain;
    }
    body.velocity = Vector(steppedVelocity.x, plainVelocity.y, steppedVelocity.z);
    return down.end;
}

// Moves a body that overlaps the level (a start, a pose or Space put it across a floor or a
// ceiling) to the nearest free place straight above or below it, within a body's height. The
// search goes outwards from the body, so that it stops at the near side of what it overlaps and
// does not go through to the far side, which may lie inside a solid.
Vector unstick(WalkBody& body, const WalkLevel& level, Vector centre) {
    const Vector half = walkHalfExtents();
    if (!boxOverlaps(level.tree, centre, half, body.scratch)) {
        return centre;
    }
    const int steps = static_cast<int>(WALK_BODY_HEIGHT / UNSTICK_STEP);
    for (int step = 1; step <= steps; ++step) {
        for (const float sense : {1.0f, -1.0f}) {
            const Vector moved = centre + UP * (sense * toWorld(step * UNSTICK_STEP));
            if (!boxOverlaps(level.tree, moved, half, body.scratch)) {
                return moved;
            }
        }
    }
    return centre;
}

// Swimming: no gravity, along the view (its pitch included), up and down at will.
Vector swim(WalkBody& body, const WalkLevel& level, Vector centre, Vector view, Vector right,
            const Wish& wish, float seconds) {
    const Vector direction = normalized(view * wish.forward + right * wish.right + UP * wish.up);
    body.velocity = direction * toWorld(SWIM_SPEED);
    body.onGround = false;
    return slideMove(body, level, centre, body.velocity, seconds);
}

Vector walkOnce(WalkBody& body, const WalkLevel& level, Vector centre, Vector view,
                const Wish& wish, float seconds) {
    Vector flat(view.x, 0.0f, view.z);
    flat = normalized(flat);
    const Vector right(-flat.z, 0.0f, flat.x);
    body.swimming = liquidAt(level.liquids, centre) != nullptr;
    if (body.swimming) {
        return swim(body, level, centre, view, right, wish, seconds);
    }
    body.onGround = body.velocity.y <= 0.0f && onFloor(body, level, centre);
    const Vector across =
        normalized(flat * wish.forward + right * wish.right) * toWorld(WALK_SPEED);
    body.velocity.x = across.x;
    body.velocity.z = across.z;
    if (body.onGround) {
        body.velocity.y = wish.up > 0.0f ? toWorld(JUMP_SPEED) : 0.0f;
        body.onGround = wish.up <= 0.0f;
    } else {
        body.velocity.y -= toWorld(WALK_GRAVITY) * seconds;
    }
    const bool wasOnGround = body.onGround;
    centre = groundMove(body, level, centre, seconds);
    // Down a staircase the body keeps to the steps instead of leaping off each one.
    if (wasOnGround) {
        const BoxTraceResult down =
            trace(body, level, centre, centre - UP * toWorld(WALK_STEP_HEIGHT));
        if (isFloor(down)) {
            centre = down.end;
        }
    }
    // Standing, the body rests on the floor below it, not on the probe's reach above it.
    const BoxTraceResult floor = probeFloor(body, level, centre);
    body.onGround = body.velocity.y <= 0.0f && isFloor(floor);
    if (body.onGround) {
        body.velocity.y = 0.0f;
        centre = floor.end;
    }
    return centre;
}

} // namespace

Vector walkHalfExtents() {
    const float side = toWorld(WALK_BODY_WIDTH * 0.5);
    return {side, toWorld(WALK_BODY_HEIGHT * 0.5), side};
}

Vector bodyCentre(Vector eye) {
    return eye - UP * toWorld(WALK_EYE_HEIGHT - WALK_BODY_HEIGHT * 0.5);
}

Vector bodyEye(Vector centre) {
    return centre + UP * toWorld(WALK_EYE_HEIGHT - WALK_BODY_HEIGHT * 0.5);
}

void startWalking(WalkBody& body, const WalkLevel& level, Camera& camera) {
    body.velocity = Vector();
    const Vector centre = unstick(body, level, bodyCentre(camera.position));
    camera.position = bodyEye(centre);
    body.swimming = liquidAt(level.liquids, centre) != nullptr;
    body.onGround = !body.swimming && onFloor(body, level, centre);
}

void walkCamera(WalkBody& body, const WalkLevel& level, Camera& camera) {
    const Wish wish{-signOf(camera.moveZ), signOf(camera.moveX), signOf(camera.moveY)};
    camera.moveX = camera.moveY = camera.moveZ = 0.0f;
    const Vector view = camera.zAxis() * -1.0f;
    Vector centre = unstick(body, level, bodyCentre(camera.position));
    float left = std::min(camera.frameTime, MAX_MOVE_SECONDS * MAX_MOVES);
    while (left > 0.0f) {
        const float seconds = std::min(left, MAX_MOVE_SECONDS);
        centre = walkOnce(body, level, centre, view, wish, seconds);
        left -= seconds;
    }
    camera.position = bodyEye(centre);
}
