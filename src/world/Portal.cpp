// The portal steps: the quad on every node plane and its cuts into fragments, the copies pushed
// into the leaves, and the finishing of each leaf's copies (partners, clipping, facing, covers).
#include "world/Portal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using PortalPiece = ConvexPolygon<Vertex>;

// ---- Pieces and covers ----

void setVertices(Portal& portal, const PortalPiece& piece) {
    portal.vertices.assign(piece.vertices, piece.vertices + piece.count);
}

void deleteCopy(BspNode& leaf, int key) {
    Portal* copy = leaf.portals.find(key);
    leaf.portals.removeKey(key);
    delete copy;
    leaf.portalCount -= 1;
}

double loopArea(const Vertex* vertices, int count) {
    Vector sum;
    for (int i = 1; i + 1 < count; ++i) {
        sum = sum + crossProduct(vertices[i].position - vertices[0].position,
                                 vertices[i + 1].position - vertices[0].position);
    }
    return 0.5 * magnitude(sum);
}

using Piece = std::vector<Vertex>;

// The parts of a convex piece that lie outside a triangle in its plane, cut off edge by edge.
void subtractTriangle(const Piece& piece, const Polygon& cover, std::vector<Piece>& outside) {
    const Vector coverNormal = cover.faceNormal();
    Piece rest = piece;
    for (int e = 0; e < 3; ++e) {
        const Vector a = cover.vertices[e].position;
        const Vector b = cover.vertices[(e + 1) % 3].position;
        // Unit length, so that the plane tolerance is measured in world units here; pointing
        // out of the cover, so that the front side of a cut is the uncovered one.
        const Plane edge{normalized(crossProduct(b - a, coverNormal)), a};
        PortalPiece beyond;
        PortalPiece inside;
        switch (clipPolygon<Vertex>(rest, edge, beyond, inside)) {
        case ClipResult::AllBack:
            continue;
        case ClipResult::AllFront:
            outside.push_back(rest);
            return;
        case ClipResult::Spanning:
            outside.emplace_back(beyond.vertices, beyond.vertices + beyond.count);
            rest.assign(inside.vertices, inside.vertices + inside.count);
            break;
        }
    }
}

// Uncovered area up to this part of the copy's area counts as covered: what is left then is
// slivers along the covers' shared edges, not an opening.
constexpr double UNCOVERED_AREA_FRACTION = 1e-3;

bool coveredBy(const Portal& copy, const std::vector<const Polygon*>& covers) {
    if (covers.empty()) {
        return false;
    }
    std::vector<Piece> pieces{copy.vertices};
    for (const Polygon* cover : covers) {
        std::vector<Piece> outside;
        for (const Piece& piece : pieces) {
            subtractTriangle(piece, *cover, outside);
        }
        pieces.swap(outside);
        if (pieces.empty()) {
            return true;
        }
    }
    double uncovered = 0.0;
    for (const Piece& piece : pieces) {
        uncovered += loopArea(piece.data(), int(piece.size()));
    }
    return uncovered <=
           UNCOVERED_AREA_FRACTION * loopArea(copy.vertices.data(), copy.vertexCount());
}

// ---- Distribution and finishing, leaf by leaf ----

void pushPortal(Portal* copy, BspNode* node) {
    while (!node->isLeaf) {
        const PortalSide side = classifyPortal(*copy, node->partition.plane());
        if (side == PortalSide::AllFront) {
            node = node->front.get();
        } else if (side == PortalSide::AllBack) {
            node = node->back.get();
        } else {
            // A fragment in the node's plane bounds leaves on both sides of it.
            pushPortal(copy, node->front.get());
            copy = clonePortal(*copy);
            node = node->back.get();
        }
    }
    node->portalCount += 1;
    copy->key = node->portalCount;
    node->portals.insert(copy);
}

void findPartner(BspNode& node, BspNode& leaf, Portal& copy, int& found) {
    if (!node.isLeaf) {
        findPartner(*node.front, leaf, copy, found);
        findPartner(*node.back, leaf, copy, found);
        return;
    }
    if (node.id == leaf.id) {
        return;
    }
    for (int key = node.portalCount; key >= 1; --key) {
        const Portal* other = node.portals.find(key);
        if (other->id != copy.id) {
            continue;
        }
        // The last match wins.
        copy.ownerLeaf = &leaf;
        copy.neighbourLeaf = &node;
        found += 1;
    }
}

// Keeps only the part of the copy in front of every polygon plane of the leaf that cuts it.
void clipToLeaf(Portal& copy, const BspNode& leaf) {
    for (int i = 0; i < leaf.polygonCount(); ++i) {
        Portal front;
        Portal back;
        if (splitPortal(copy, leaf.polygons[i].plane(), front, back) != ClipResult::Spanning) {
            continue;
        }
        copy.vertices = std::move(front.vertices);
    }
}

// Turns every copy of the leaf so that its face normal points into the leaf: the first vertex of
// the leaf's polygons that is off the copy's plane must lie in front of it.
void orientPortals(BspNode& leaf) {
    for (int key = 1; key <= leaf.portalCount; ++key) {
        Portal& copy = *leaf.portals.find(key);
        const Plane plane{portalNormal(copy), copy.vertices[0].position};
        Side side = Side::OnPlane;
        for (int i = 0; i < leaf.polygonCount() && side == Side::OnPlane; ++i) {
            for (const Vertex& vertex : leaf.polygons[i].vertices) {
                side = classifyPoint(vertex.position, plane);
                if (side != Side::OnPlane) {
                    break;
                }
            }
        }
        if (side == Side::Back) {
            reversePortal(copy);
        }
    }
}

void finishLeaf(BspNode& root, BspNode& leaf) {
    for (int key = leaf.portalCount; key >= 1; --key) {
        Portal& copy = *leaf.portals.find(key);
        int found = 0;
        findPartner(root, leaf, copy, found);
        if (found == 0) {
            deleteCopy(leaf, key);
            continue;
        }
        clipToLeaf(copy, leaf);
        clipToLeaf(copy, *copy.neighbourLeaf);
    }
    orientPortals(leaf);
    for (int key = leaf.portalCount; key >= 1; --key) {
        if (portalBlocked(*leaf.portals.find(key))) {
            deleteCopy(leaf, key);
        }
    }
}

void finishNode(BspNode& root, BspNode& node) {
    if (node.isLeaf) {
        finishLeaf(root, node);
        return;
    }
    finishNode(root, *node.front);
    finishNode(root, *node.back);
}

} // namespace

// ---- One portal ----

Vector portalNormal(const Portal& portal) {
    return loopNormal(portal.loop());
}

void makePortalQuad(const Plane& plane, Portal& portal, Vector sceneMin, Vector sceneMax) {
    portal.vertices.assign(4, Vertex{});

    Vector n = plane.normal;
    n.normalize();
    const Vector p0 = plane.point;
    const float h = -n.dot(p0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int axis = 2;
    if (ax > ay && ax > az) {
        axis = 0;
    } else if (ay > ax && ay > az) {
        axis = 1;
    }
    // When x and y tie for the largest component, z can be zero: solve for x instead, which is
    // then the largest component and not zero. A zero normal has no plane to solve: the
    // corners then take the plane point's coordinate on that axis.
    if (axis == 2 && n.z == 0.0f) {
        axis = 0;
    }
    Vector* corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = &portal.vertices[i].position;
    }
    if (axis == 0) {
        const float ys[4] = {sceneMin.y, sceneMin.y, sceneMax.y, sceneMax.y};
        const float zs[4] = {sceneMax.z, sceneMin.z, sceneMin.z, sceneMax.z};
        for (int i = 0; i < 4; ++i) {
            const float x = n.x == 0.0f ? p0.x : -(h + n.y * ys[i] + n.z * zs[i]) / n.x;
            corners[i]->set(x, ys[i], zs[i]);
        }
    } else if (axis == 1) {
        const float xs[4] = {sceneMin.x, sceneMax.x, sceneMax.x, sceneMin.x};
        const float zs[4] = {sceneMax.z, sceneMax.z, sceneMin.z, sceneMin.z};
        for (int i = 0; i < 4; ++i) {
            corners[i]->set(xs[i], -(h + n.x * xs[i] + n.z * zs[i]) / n.y, zs[i]);
        }
    } else {
        const float xs[4] = {sceneMin.x, sceneMax.x, sceneMax.x, sceneMin.x};
        const float ys[4] = {sceneMin.y, sceneMin.y, sceneMax.y, sceneMax.y};
        for (int i = 0; i < 4; ++i) {
            corners[i]->set(xs[i], ys[i], -(h + n.x * xs[i] + n.y * ys[i]) / n.z);
        }
    }
    computePortalNormal(portal);
}

void computePortalNormal(Portal& portal) {
    const Vector normal = portalNormal(portal);
    for (int i = 0; i < 3 && i < portal.vertexCount(); ++i) {
        portal.vertices[i].normal = normal;
    }
}

ClipResult splitPortal(const Portal& portal, const Plane& plane, Portal& front, Portal& back) {
    PortalPiece frontPiece;
    PortalPiece backPiece;
    const ClipResult result = clipPolygon<Vertex>(portal.loop(), plane, frontPiece, backPiece);
    if (result == ClipResult::Spanning) {
        setVertices(front, frontPiece);
        setVertices(back, backPiece);
    }
    return result;
}

PortalSide classifyPortal(const Portal& portal, const Plane& plane) {
    switch (classifyPolygon(portal.loop(), plane)) {
    case PolygonSide::OnPlane:
        return PortalSide::Coplanar;
    case PolygonSide::Back:
        return PortalSide::AllBack;
    case PolygonSide::Front:
    case PolygonSide::Spanning:
        break;
    }
    return PortalSide::AllFront;
}

bool portalBehind(const Portal& portal, const Plane& plane) {
    const PolygonSide side = classifyPolygon(portal.loop(), plane);
    if (side == PolygonSide::OnPlane) {
        return facesAgainst(portalNormal(portal), plane.normal);
    }
    return side == PolygonSide::Back;
}

Portal* clonePortal(const Portal& portal) {
    return new Portal(portal);
}

void reversePortal(Portal& portal) {
    std::reverse(portal.vertices.begin(), portal.vertices.end());
}

bool portalBlocked(const Portal& copy) {
    const BspNode& neighbour = *copy.neighbourLeaf;
    const Vector normal = portalNormal(copy);
    // Comparing planes alone would drop the copy wherever the neighbour has a wall anywhere in
    // its plane facing the other way, openings beside that wall included; such walls block the
    // copy only where together they cover all of it.
    std::vector<const Polygon*> covers;
    for (int i = 0; i < neighbour.polygonCount(); ++i) {
        const Polygon& polygon = neighbour.polygons[i];
        const Plane plane = polygon.plane();
        const PolygonSide side = classifyPolygon(copy.loop(), plane);
        if (side == PolygonSide::OnPlane) {
            if (facesAgainst(normal, plane.normal)) {
                covers.push_back(&polygon);
            }
            continue;
        }
        // Wholly behind one of the neighbour's planes: outside the neighbour altogether.
        if (side == PolygonSide::Back) {
            return true;
        }
    }
    return coveredBy(copy, covers);
}

// ---- The three steps ----

void buildPortals(PortalSet& portals, const BspTree& tree, Vector sceneMin, Vector sceneMax) {
    for (int i = 1; i <= tree.nodeCount; ++i) {
        const BspNode& node = *findInnerNode(tree, i);
        auto portal = std::make_unique<Portal>();
        portal->key = i;
        portal->planeNode = i;
        makePortalQuad(node.partition.plane(), *portal, sceneMin, sceneMax);
        portals.globalPortals.insert(portal.release());
    }
    portals.globalPortalCount = tree.nodeCount;

    for (int i = 1; i <= tree.nodeCount; ++i) {
        const Plane plane = findInnerNode(tree, i)->partition.plane();
        // Fragments appended in this pass are not visited again in it: a only goes down.
        const int count = portals.globalPortalCount;
        for (int a = count; a >= 1; --a) {
            const Portal& portal = *portals.globalPortals.find(a);
            auto front = std::make_unique<Portal>();
            auto back = std::make_unique<Portal>();
            if (splitPortal(portal, plane, *front, *back) != ClipResult::Spanning) {
                continue;
            }
            front->planeNode = portal.planeNode;
            back->planeNode = portal.planeNode;
            Portal* cut = portals.globalPortals.find(a);
            portals.globalPortals.removeKey(a);
            delete cut;
            front->key = portals.globalPortalCount;
            portals.globalPortals.insert(front.release());
            back->key = portals.globalPortalCount + 1;
            portals.globalPortals.insert(back.release());
            portals.globalPortalCount += 1;
        }
    }

    for (int i = 1; i <= portals.globalPortalCount; ++i) {
        portals.globalPortals.find(i)->id = i;
    }
}

void distributePortals(const PortalSet& portals, BspNode& root) {
    for (int i = 1; i <= portals.globalPortalCount; ++i) {
        pushPortal(clonePortal(*portals.globalPortals.find(i)), &root);
    }
}

void finishPortals(BspNode& root) {
    finishNode(root, root);
}

void releasePortalVertices(PortalSet& portals) {
    for (int key = portals.globalPortalCount; key >= 1; --key) {
        Portal* portal = portals.globalPortals.find(key);
        if (!portal) {
            continue;
        }
        portal->vertices = std::vector<Vertex>();
    }
}
