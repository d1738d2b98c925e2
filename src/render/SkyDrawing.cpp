#include "render/SkyDrawing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An edge is cut in two while the directions of its ends from the eye are more than about 6
// degrees apart: texture coordinates are interpolated linearly along it, the dome is not linear.
const float MIN_EDGE_COSINE = std::cos(0.1f);
// Cuts stop at this depth even for a face the eye stands on, where no cut narrows the angle.
constexpr int MAX_CUT_DEPTH = 7;

struct Corner {
    Vector position;
    // From the eye, unit length; zero at the eye itself.
    Vector direction;
};

struct SkyVertex {
    float x, y, z;
    float s, t;
};

struct Tessellation {
    const Vector& eye;
    std::vector<SkyVertex>& out;
};

Corner corner(const Tessellation& tessellation, const Vector& position) {
    const Vector offset = position - tessellation.eye;
    const float length = std::sqrt(offset.dot(offset));
    return {position, length > 0.0f ? offset * (1.0f / length) : Vector()};
}

Corner midpoint(const Tessellation& tessellation, const Corner& a, const Corner& b) {
    return corner(tessellation, (a.position + b.position) * 0.5f);
}

// Depends on the two ends alone, so the two faces that share an edge cut it alike and no crack
// opens between them.
bool cut(const Corner& a, const Corner& b) {
    return a.direction.dot(b.direction) < MIN_EDGE_COSINE;
}

// The map's sky is z up with x and y across; the world's y is the map's z and its z the map's −y.
void emit(Tessellation& tessellation, const Corner& c) {
    const Vector& d = c.direction;
    const float flattened = std::sqrt(d.x * d.x + 9.0f * d.y * d.y + d.z * d.z);
    const float scale =
        flattened > 0.0f ? SKY_DOME_RADIUS / (flattened * SKY_UNITS_PER_REPEAT) : 0.0f;
    tessellation.out.push_back(
        {c.position.x, c.position.y, c.position.z, d.x * scale, -d.z * scale});
}

void tessellate(Tessellation& tessellation, const Corner& a, const Corner& b, const Corner& c,
                int depth) {
    const bool ab = depth < MAX_CUT_DEPTH && cut(a, b);
    const bool bc = depth < MAX_CUT_DEPTH && cut(b, c);
    const bool ca = depth < MAX_CUT_DEPTH && cut(c, a);
    const int cuts = (ab ? 1 : 0) + (bc ? 1 : 0) + (ca ? 1 : 0);
    if (cuts == 0) {
        emit(tessellation, a);
        emit(tessellation, b);
        emit(tessellation, c);
        return;
    }
    // One or two cuts: turn the corners (keeping the winding) until ab is cut and, for two, bc.
    if (cuts == 1 && !ab) {
        bc ? tessellate(tessellation, b, c, a, depth) : tessellate(tessellation, c, a, b, depth);
        return;
    }
    if (cuts == 2 && !(ab && bc)) {
        bc ? tessellate(tessellation, b, c, a, depth) : tessellate(tessellation, c, a, b, depth);
        return;
    }
    const int next = depth + 1;
    const Corner mab = midpoint(tessellation, a, b);
    if (cuts == 1) {
        tessellate(tessellation, a, mab, c, next);
        tessellate(tessellation, mab, b, c, next);
        return;
    }
    const Corner mbc = midpoint(tessellation, b, c);
    if (cuts == 2) {
        tessellate(tessellation, mab, b, mbc, next);
        tessellate(tessellation, a, mab, mbc, next);
        tessellate(tessellation, a, mbc, c, next);
        return;
    }
    const Corner mca = midpoint(tessellation, c, a);
    tessellate(tessellation, a, mab, mca, next);
    tessellate(tessellation, mab, b, mbc, next);
    tessellate(tessellation, mca, mbc, c, next);
    tessellate(tessellation, mab, mbc, mca, next);
}

Vector position(const SkyDraw& sky, std::uint32_t index) {
    float xyz[3];
    std::memcpy(xyz,
                static_cast<const unsigned char*>(sky.vertices) +
                    static_cast<std::size_t>(index) * static_cast<std::size_t>(sky.stride),
                sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

// How far a layer has scrolled, in repeats: only the fraction matters, and keeping it small keeps
// the coordinates precise however long the program runs.
float scroll(float seconds, float speed) {
    const double repeats = static_cast<double>(seconds) * speed / SKY_UNITS_PER_REPEAT;
    return static_cast<float>(repeats - std::floor(repeats));
}

void drawLayer(const GlImage& layer, float offset, GLsizei count) {
    glBindTexture(GL_TEXTURE_2D, layer.glName);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(offset, offset, 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

} // namespace

void drawSky(const SkyDraw& sky) {
    static std::vector<SkyVertex> vertices;
    vertices.clear();
    if (sky.vertices == nullptr || sky.indices == nullptr || sky.indexCount < 3) {
        return;
    }
    Tessellation tessellation{sky.eye, vertices};
    for (int i = 0; i + 2 < sky.indexCount; i += 3) {
        tessellate(tessellation, corner(tessellation, position(sky, sky.indices[i])),
                   corner(tessellation, position(sky, sky.indices[i + 1])),
                   corner(tessellation, position(sky, sky.indices[i + 2])), 0);
    }
    const auto count = static_cast<GLsizei>(vertices.size());

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT |
                 GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();

    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SkyVertex), &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SkyVertex), &vertices[0].s);

    drawLayer(sky.farLayer, scroll(sky.seconds, SKY_FAR_SPEED), count);
    // The near layer lies on the same depths: it only colours what the far layer drew. A sky of
    // one image has none.
    if (sky.nearLayer.glName != 0) {
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawLayer(sky.nearLayer, scroll(sky.seconds, SKY_NEAR_SPEED), count);
    }

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
