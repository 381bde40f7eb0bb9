/*
 * Builds a table of 32 triangles around the origin on the CPU, shortens it to the wanted arc and
 * draws it at once with client-side GL arrays. The vertex and colour tables are static and shared
 * by all calls, so each draw first rebuilds them. Position, angle and radius are left to the
 * matrix stack.
 */
#include "Orvane/Graphics/CircleHelper.h"

#include <cmath>

#include <GLES/gl.h>

#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

namespace {
const float kDegToRad = 0.017453292f;
const float kTwoPi = 6.28318530718f;
} // namespace

Vector2 CircleHelper::mVerts[kVertexCount];
Color CircleHelper::mVertColors[kVertexCount];
const float CircleHelper::mSegStep = 360.0f / kSegments;

void CircleHelper::_resetVerts(const Color& color)
{
    const Vector2 up(0.0f, 1.0f);
    for (int k = 0; k < kSegments; ++k) {
        mVerts[k * 3] = Vector2::Zero;
        mVerts[k * 3 + 1] = VectorTools::rotateVector(up, k * kTwoPi / kSegments);
        mVerts[k * 3 + 2] = VectorTools::rotateVector(up, (k + 1) * kTwoPi / kSegments);
    }
    for (Color& c : mVertColors) c = color;
}

void CircleHelper::drawFilledCircleSegment(const Vector2& centre, float angle, float radius, float arc,
                                           bool upright, const Color& color)
{
    // Needed on each call, because the previous one may have moved a vertex of the shared table to
    // end its arc.
    _resetVerts(color);

    // The table holds 32 segments: arcs beyond a full turn (or below zero)
    // would address triangles outside it.
    if (std::isnan(arc) || arc < 0.0f) arc = 0.0f;
    if (arc > 360.0f) arc = 360.0f;

    const float segments = arc / 360.0f * kSegments;
    const int n = static_cast<int>(segments);
    int count;
    if (n > kSegments - 1) {
        count = 3 * n;
    } else {
        const float end = (n * mSegStep + (segments - n) * mSegStep) * kDegToRad;
        // Pulls the last triangle's outer corner back to the exact arc end. An arc of 100 gives
        // segments 8.89 and n 8, so vertex 26 moves to 100 degrees and 27 vertices are drawn. A
        // full turn gives n 32, whose vertex 98 would lie outside the 96 entries, hence the other
        // branch.
        mVerts[n * 3 + 2] = VectorTools::rotateVector(Vector2(0.0f, 1.0f), end);
        count = 3 * (n + 1);
    }

    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setTextureEnabled(false);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vector2), mVerts);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Color), mVertColors);
    glEnableClientState(GL_COLOR_ARRAY);

    glPushMatrix();
    glTranslatef(centre.X, centre.Y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(radius, upright ? radius : -radius, 1.0f);
    GraphicsGL::drawArrays(GL_TRIANGLES, 0, count);
    glPopMatrix();
}

} // namespace Orvane
