/*
 * Draws bullets, decals and textured quads in immediate-mode OpenGL, on top of whatever modelview
 * matrix is loaded. Both kinds of decal end in drawTexturedQuad, which sets no state itself, so
 * texture, colour and blending must be in place before it is called. The enable flags changed here
 * are switched back afterwards, but the blend function, bound texture and material stay as last
 * set, so each drawing routine chooses its own.
 */
#include "effects/EffectDrawing.h"

#include "effects/Bullets.h"
#include "render/Texture.h"

#include <GL/gl.h>

namespace {

constexpr float DECAL_MATERIAL[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float BULLET_MATERIAL[4] = {0.3f, 0.3f, 0.3f, 1.0f};

void setFrontMaterial(const float (&colour)[4]) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
}

void decalQuad(const Decal& decal) {
    drawTexturedQuad({decal.corners[0].position, decal.corners[1].position,
                      decal.corners[2].position, decal.corners[3].position});
}

} // namespace

void drawTexturedQuad(const Vector (&corners)[4]) {
    const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(texCoords[k][0], texCoords[k][1]);
        glVertex3f(corners[k].x, corners[k].y, corners[k].z);
    }
    glEnd();
}

void drawDecal(const Decal& decal, const Texture* textures) {
    if (decal.kind == 0) {
        setFrontMaterial(DECAL_MATERIAL);
        // With lighting off, the white set by glColor3f is what GL_MODULATE multiplies the image
        // by, so the hole keeps the image's own colours.
        glDisable(GL_LIGHTING);
        glColor3f(1.0f, 1.0f, 1.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Texels with alpha 0 are discarded outright, so the empty parts of the square write no
        // depth either.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        glBindTexture(GL_TEXTURE_2D, textures[BULLET_DECAL_IMAGE].glName);
        decalQuad(decal);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_LIGHTING);
        return;
    }
    // The burn mark's colour is ignored: only its alpha darkens the wall.
    glEnable(GL_BLEND);
    // GL_ZERO drops the source colour and the wall keeps 1 − alpha of its own: alpha 0.25 leaves
    // 75% of it.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, textures[BURN_DECAL_IMAGE].glName);
    decalQuad(decal);
    glDisable(GL_BLEND);
}

void drawBullet(Bullet& bullet) {
    glPushMatrix();
    // Each matrix call multiplies on the right, so vertices are rotated first and then moved. In
    // the other order the bullet's position would itself be swung around the world origin.
    glTranslatef(bullet.position.x, bullet.position.y, bullet.position.z);
    bullet.rotationMatrix.fromQuaternion(bullet.orientation);
    glMultMatrixf(bullet.rotationMatrix.m);
    setFrontMaterial(BULLET_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < bullet.triangleCount; ++i) {
        const Polygon& triangle = bullet.triangles[i];
        // The first vertex's normal serves the whole triangle, which gives the box flat-shaded
        // faces.
        const Vector& n = triangle.vertices[0].normal;
        glBegin(GL_TRIANGLES);
        glNormal3f(n.x, n.y, n.z);
        for (const Vertex& vertex : triangle.vertices) {
            glTexCoord2f(vertex.u, vertex.v);
            glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
        }
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
}

void drawBulletsInLeaf(BulletState& state, int leaf) {
    for (Bullet& bullet : state.bullets) {
        // The leaf number alone is not enough: it starts at 0, so bullets never fired would be
        // drawn with leaf 0.
        if (bullet.leaf == leaf && bullet.active) {
            drawBullet(bullet);
        }
    }
}
