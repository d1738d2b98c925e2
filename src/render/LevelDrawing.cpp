#include "render/LevelDrawing.h"

#include "render/LeafVisit.h"
#include "render/Texture.h"

#include <GL/gl.h>

namespace {

struct DrawPass {
    const LevelView& view;
    LeafContents& contents;
};

void setTextureEnvironment(GLint mode) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

// Draws with the texture matrix current, which it leaves as it found it.
void drawPolygon(const Polygon& polygon) {
    glPushMatrix();
    glScalef(polygon.scaleU, polygon.scaleV, 1.0f);
    glTranslatef(polygon.shiftU, polygon.shiftV, 0.0f);
    glRotatef(polygon.rotation, 0.0f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, polygon.texture);
    glBegin(GL_TRIANGLES);
    const Vector& normal = polygon.vertices[0].normal;
    glNormal3f(normal.x, normal.y, normal.z);
    for (const Vertex& vertex : polygon.vertices) {
        glTexCoord2f(vertex.u, vertex.v);
        glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
    }
    glEnd();
    glPopMatrix();
}

// Multiplies the lightmap onto what the base pass of the same polygon just drew: destination ×
// source twice over (the leaf's blend function), clamped, so a mid-grey lightmap leaves the base
// texture as it is. The normal is still the base pass's.
void drawLightmap(const Polygon& polygon, const Lightmap& lightmap) {
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, lightmap.glName);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; ++k) {
        const Vector& position = polygon.vertices[k].position;
        glTexCoord2f(lightmap.coordU[k], lightmap.coordV[k]);
        glVertex3f(position.x, position.y, position.z);
    }
    glEnd();
    glDisable(GL_BLEND);
}

void drawLeaf(BspNode& leaf, const DrawPass& pass) {
    leaf.visible = false;
    // The polygons' state for the whole leaf: the lightmaps' blend function (the base pass
    // draws with blending off) and the texture matrix for the polygons' mappings.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glMatrixMode(GL_TEXTURE);
    const int polygonCount = leaf.polygonCount();
    for (int i = 0; i < polygonCount; ++i) {
        const Polygon& polygon = leaf.polygons[i];
        drawPolygon(polygon);
        // A lightmap that failed to load (glName 0) leaves the polygon with its base pass.
        if (leaf.lightmaps && leaf.lightmaps[i].glName != 0) {
            drawLightmap(polygon, leaf.lightmaps[i]);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    if (pass.view.portalOverlay) {
        drawPortalOverlay(leaf, pass.view.currentLeaf);
    }
    setTextureEnvironment(GL_MODULATE);
    drawDecals(leaf, pass.contents);
    setTextureEnvironment(GL_DECAL);
    pass.contents.drawBullets(leaf.id);
}

void drawNode(BspNode& node, const DrawPass& pass) {
    if (!holdsListedLeaf(node, pass.view.leaves)) {
        return;
    }
    // The environment is set where something is drawn with it: the leaves' polygons, then their
    // contents. An inner node draws nothing, and a leaf left unmarked only its particles.
    if (!node.isLeaf) {
        const Side side = classifyPoint(pass.view.cameraPosition, node.partition.plane());
        // The far side first; a camera on the plane counts as in front of it.
        BspNode* nearChild = side == Side::Back ? node.back.get() : node.front.get();
        BspNode* farChild = side == Side::Back ? node.front.get() : node.back.get();
        if (farChild) {
            drawNode(*farChild, pass);
        }
        if (nearChild) {
            drawNode(*nearChild, pass);
        }
        // No particle call with the node's own id here: node and leaf ids are separate
        // numberings, so it would draw some leaf's particles a second time, over nearer walls.
        return;
    }
    if (node.visible) {
        setTextureEnvironment(GL_DECAL);
        drawLeaf(node, pass);
    }
    // Particles move between leaves without the walk's say, so every leaf visited draws its own.
    setTextureEnvironment(GL_MODULATE);
    pass.contents.drawParticles(node.id);
}

} // namespace

void drawLevel(BspNode& root, const LevelView& view, LeafContents& contents) {
    applyLevelMaterial();
    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    drawNode(root, DrawPass{view, contents});
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
}
