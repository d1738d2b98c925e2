#include "world/Portal.h"

#include "world/Classify.h"

#include <cmath>
#include <vector>

namespace {

// A scratch vertex list of fixed capacity. A vertex past the capacity is dropped: the piece then
// loses a corner, which keeps it convex, on its side of the plane and inside the portal it was
// cut from, so the opening can only narrow. Each cut adds at most one corner to a quad of four,
// so only a level with close to a hundred node planes around one opening could reach the bound;
// the built-in level's portals never have more than four vertices.
struct VertexList {
    Vertex vertices[MAX_PORTAL_VERTICES];
    int count = 0;

    void append(const Vertex& vertex) {
        if (count < MAX_PORTAL_VERTICES) {
            vertices[count++] = vertex;
        }
    }
};

struct SideCounts {
    // Vertices in front of or on the plane, and behind or on it.
    int front = 0;
    int back = 0;
    int total = 0;

    bool allOnPlane() const { return front == total && back == total; }
};

SideCounts countSides(const Vertex* vertices, int count, Vector planePoint, Vector planeNormal) {
    SideCounts counts;
    counts.total = count;
    for (int i = 0; i < count; ++i) {
        const int side = classifyPoint(vertices[i].position, planePoint, planeNormal);
        counts.front += side != Back;
        counts.back += side != Front;
    }
    return counts;
}

// The walk of splitPolygon over a convex loop: edges from the last vertex to vertex 0 onwards,
// on-plane vertices to both lists, a crossing vertex to both wherever an edge goes from one
// strict side to the other.
void cutLoop(const Vertex* vertices, int count, Vector planePoint, Vector planeNormal,
             VertexList& front, VertexList& back) {
    const Vertex* prev = &vertices[count - 1];
    int prevSide = classifyPoint(prev->position, planePoint, planeNormal);
    for (int i = 0; i < count; ++i) {
        const Vertex& cur = vertices[i];
        const int side = classifyPoint(cur.position, planePoint, planeNormal);
        if (side != OnPlane && prevSide != OnPlane && side != prevSide) {
            Vertex crossing;
            crossing.position =
                intersectPlane(prev->position, cur.position, planePoint, planeNormal);
            crossing.u = 0.0f;
            crossing.v = 0.0f;
            front.append(crossing);
            back.append(crossing);
        }
        if (side != Back) {
            front.append(cur);
        }
        if (side != Front) {
            back.append(cur);
        }
        prev = &cur;
        prevSide = side;
    }
}

void setVertices(Portal& portal, const VertexList& list) {
    portal.vertexCount = list.count;
    portal.vertices = new Vertex[list.count];
    for (int i = 0; i < list.count; ++i) {
        portal.vertices[i] = list.vertices[i];
    }
}

void deleteCopy(BspNode& leaf, int key) {
    Portal* copy = leaf.portals.find(key);
    delete[] copy->vertices;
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
        // Unit length, so that the plane tolerance is measured in world units here.
        const Vector inward = normalized(crossProduct(coverNormal, b - a));
        const SideCounts counts = countSides(rest.data(), int(rest.size()), a, inward);
        if (counts.front == counts.total) {
            continue;
        }
        if (counts.back == counts.total) {
            outside.push_back(rest);
            return;
        }
        VertexList inside;
        VertexList beyond;
        cutLoop(rest.data(), int(rest.size()), a, inward, inside, beyond);
        outside.emplace_back(beyond.vertices, beyond.vertices + beyond.count);
        rest.assign(inside.vertices, inside.vertices + inside.count);
    }
}

// Uncovered area up to this part of the copy's area counts as covered: what is left then is
// slivers along the covers' shared edges, not an opening.
constexpr double UNCOVERED_AREA_FRACTION = 1e-3;

bool coveredBy(const Portal& copy, const std::vector<const Polygon*>& covers) {
    if (covers.empty()) {
        return false;
    }
    std::vector<Piece> pieces{Piece(copy.vertices, copy.vertices + copy.vertexCount)};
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
    return uncovered <= UNCOVERED_AREA_FRACTION * loopArea(copy.vertices, copy.vertexCount);
}

void pushPortal(Portal* copy, BspNode* node) {
    while (!node->isLeaf) {
        const int side = classifyPortal(*copy, node->partition);
        if (side == AllFront) {
            node = node->front;
        } else if (side == AllBack) {
            node = node->back;
        } else {
            // A fragment in the node's plane bounds leaves on both sides of it.
            pushPortal(copy, node->front);
            copy = clonePortal(*copy);
            node = node->back;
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
    for (int i = 0; i < leaf.polygonCount; ++i) {
        Portal front;
        Portal back;
        if (splitPortal(copy, leaf.polygons[i], front, back) != Spanning) {
            continue;
        }
        delete[] back.vertices;
        delete[] copy.vertices;
        copy.vertexCount = front.vertexCount;
        copy.vertices = front.vertices;
    }
}

// Turns every copy of the leaf so that its face normal points into the leaf: the first vertex of
// the leaf's polygons that is off the copy's plane must lie in front of it.
void orientPortals(BspNode& leaf) {
    for (int key = 1; key <= leaf.portalCount; ++key) {
        Portal& copy = *leaf.portals.find(key);
        const Vector planePoint = copy.vertices[0].position;
        const Vector normal = portalNormal(copy);
        int side = OnPlane;
        for (int i = 0; i < leaf.polygonCount && side == OnPlane; ++i) {
            for (const Vertex& vertex : leaf.polygons[i].vertices) {
                side = classifyPoint(vertex.position, planePoint, normal);
                if (side != OnPlane) {
                    break;
                }
            }
        }
        if (side == Back) {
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

Vector portalNormal(const Portal& portal) {
    if (portal.vertexCount < 3) {
        return {};
    }
    const Vector p0 = portal.vertices[0].position;
    return crossProduct(portal.vertices[1].position - p0, portal.vertices[2].position - p0);
}

void makePortalQuad(Polygon splitter, Portal& portal, Vector sceneMin, Vector sceneMax) {
    delete[] portal.vertices;
    portal.vertexCount = 4;
    portal.vertices = new Vertex[4];
    for (int i = 0; i < 4; ++i) {
        portal.vertices[i].u = 0.0f;
        portal.vertices[i].v = 0.0f;
    }

    Vector n = splitter.faceNormal();
    n.normalize();
    const Vector p0 = splitter.vertices[0].position;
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
    // corners then take the splitter's vertex 0 coordinate on that axis.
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
    for (int i = 0; i < 3 && i < portal.vertexCount; ++i) {
        portal.vertices[i].normal = normal;
    }
}

int splitPortal(const Portal& portal, Polygon splitter, Portal& front, Portal& back) {
    const Vector planePoint = splitter.vertices[0].position;
    const Vector planeNormal = splitter.faceNormal();
    const SideCounts counts =
        countSides(portal.vertices, portal.vertexCount, planePoint, planeNormal);
    if (counts.allOnPlane()) {
        return facingDecision(portalNormal(portal), planeNormal);
    }
    if (counts.front == counts.total) {
        return AllFront;
    }
    if (counts.back == counts.total) {
        return AllBack;
    }
    VertexList frontList;
    VertexList backList;
    cutLoop(portal.vertices, portal.vertexCount, planePoint, planeNormal, frontList, backList);
    setVertices(front, frontList);
    setVertices(back, backList);
    return Spanning;
}

int classifyPortal(const Portal& portal, Polygon partition) {
    const SideCounts counts = countSides(portal.vertices, portal.vertexCount,
                                         partition.vertices[0].position, partition.faceNormal());
    if (counts.allOnPlane()) {
        return Coplanar;
    }
    if (counts.front != counts.total && counts.back == counts.total) {
        return AllBack;
    }
    return AllFront;
}

int portalBehind(const Portal& portal, Polygon polygon) {
    const Vector planeNormal = polygon.faceNormal();
    const SideCounts counts =
        countSides(portal.vertices, portal.vertexCount, polygon.vertices[0].position, planeNormal);
    if (counts.allOnPlane()) {
        return facingDecision(portalNormal(portal), planeNormal) == AllBack ? 1 : 0;
    }
    return counts.front != counts.total && counts.back == counts.total ? 1 : 0;
}

Portal* clonePortal(const Portal& portal) {
    auto* copy = new Portal(portal);
    copy->vertices = new Vertex[portal.vertexCount];
    for (int i = 0; i < portal.vertexCount; ++i) {
        copy->vertices[i] = portal.vertices[i];
    }
    return copy;
}

void reversePortal(Portal& portal) {
    for (int i = 0, j = portal.vertexCount - 1; i < j; ++i, --j) {
        const Vertex swap = portal.vertices[i];
        portal.vertices[i] = portal.vertices[j];
        portal.vertices[j] = swap;
    }
}

bool portalBlocked(const Portal& copy) {
    const BspNode& neighbour = *copy.neighbourLeaf;
    const Vector normal = portalNormal(copy);
    // Comparing planes alone would drop the copy wherever the neighbour has a wall anywhere in
    // its plane facing the other way, openings beside that wall included; such walls block the
    // copy only where together they cover all of it.
    std::vector<const Polygon*> covers;
    for (int i = 0; i < neighbour.polygonCount; ++i) {
        const Polygon& polygon = neighbour.polygons[i];
        const Vector planeNormal = polygon.faceNormal();
        const SideCounts counts =
            countSides(copy.vertices, copy.vertexCount, polygon.vertices[0].position, planeNormal);
        if (counts.allOnPlane()) {
            if (facingDecision(normal, planeNormal) == AllBack) {
                covers.push_back(&polygon);
            }
            continue;
        }
        // Wholly behind one of the neighbour's planes: outside the neighbour altogether.
        if (counts.front != counts.total && counts.back == counts.total) {
            return true;
        }
    }
    return coveredBy(copy, covers);
}

void buildPortals(PortalSet& portals, const BspTree& tree, Vector sceneMin, Vector sceneMax) {
    for (int i = 1; i <= tree.nodeCount; ++i) {
        const BspNode& node = *findInnerNode(tree, i);
        auto* portal = new Portal();
        portal->key = i;
        portal->planeNode = i;
        makePortalQuad(node.partition, *portal, sceneMin, sceneMax);
        portals.globalPortals.insert(portal);
    }
    portals.globalPortalCount = tree.nodeCount;

    for (int i = 1; i <= tree.nodeCount; ++i) {
        const Polygon& partition = findInnerNode(tree, i)->partition;
        // Fragments appended in this pass are not visited again in it: a only goes down.
        const int count = portals.globalPortalCount;
        for (int a = count; a >= 1; --a) {
            Portal* portal = portals.globalPortals.find(a);
            auto* front = new Portal();
            auto* back = new Portal();
            if (splitPortal(*portal, partition, *front, *back) != Spanning) {
                delete front;
                delete back;
                continue;
            }
            front->planeNode = portal->planeNode;
            back->planeNode = portal->planeNode;
            delete[] portal->vertices;
            portals.globalPortals.removeKey(a);
            delete portal;
            front->key = portals.globalPortalCount;
            portals.globalPortals.insert(front);
            back->key = portals.globalPortalCount + 1;
            portals.globalPortals.insert(back);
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
        delete[] portal->vertices;
        portal->vertices = nullptr;
        portal->vertexCount = 0;
    }
}
