#include "render/LeafVisit.h"

#include "render/LevelDrawing.h"
#include "world/Decal.h"
#include "world/Portal.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

constexpr float LEVEL_MATERIAL[4] = {0.8f, 0.8f, 0.8f, 1.0f};

} // namespace

void applyLevelMaterial() {
    glMaterialfv(GL_FRONT, GL_AMBIENT, LEVEL_MATERIAL);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, LEVEL_MATERIAL);
}

bool holdsListedLeaf(const BspNode& node, const std::vector<int>* leaves) {
    if (!leaves) {
        return true;
    }
    const auto first = std::lower_bound(leaves->begin(), leaves->end(), node.firstLeafId);
    return first != leaves->end() && *first <= node.lastLeafId;
}

// Removing a key moves the later decals down by one, so the next one then carries the same key.
// One walk along the list visits the decals in the order of their keys 1 … decalCount; it ends
// where a key is not the one expected, as a lookup by that key would find nothing.
void drawDecals(BspNode& leaf, LeafContents& contents) {
    int key = 1;
    leaf.decals.forEach([&](Decal& decal) {
        if (key > leaf.decalCount || decal.key != key) {
            return false;
        }
        contents.drawDecal(decal);
        decal.framesLeft -= 1;
        if (decal.framesLeft > 0) {
            ++key;
            return true;
        }
        Decal* expired = &decal;
        leaf.decals.removeKey(key);
        delete expired;
        leaf.decalCount -= 1;
        return true;
    });
}

void drawPortalOverlay(const BspNode& leaf, int currentLeaf) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glColor4f(1.0f, 1.0f, 0.0f, 0.2f);
    if (leaf.id == currentLeaf) {
        // Keys 1 … portalCount in chain order.
        leaf.portals.forEach([&](const Portal& portal) {
            if (portal.key > leaf.portalCount) {
                return false;
            }
            if (portal.vertexCount() < 3) {
                return true;
            }
            glBegin(GL_POLYGON);
            const Vector& normal = portal.vertices[0].normal;
            glNormal3f(normal.x, normal.y, normal.z);
            for (int i = 0; i < portal.vertexCount(); ++i) {
                const Vector& position = portal.vertices[i].position;
                glVertex3f(position.x, position.y, position.z);
            }
            glEnd();
            return true;
        });
    }
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}
