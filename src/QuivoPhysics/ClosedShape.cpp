/*
 * Builds a body's outline vertex by vertex, places it in the world at a given frame, and measures
 * its winding. Placing leaves the stored vertices untouched, so the same rest shape can be placed
 * anew from any frame without drift. Winding is read from the sign of the area sum.
 */
#include "QuivoPhysics/ClosedShape.h"

#include <cmath>

using Orvane::Vector2;

namespace QuivoPhysics {

void ClosedShape::begin()
{
    mLocalVertices.clear();
}

int ClosedShape::addVertex(const Vector2& v)
{
    mLocalVertices.push_back(v);
    // The count, not the index: the first vertex added returns 1.
    return static_cast<int>(mLocalVertices.size());
}

void ClosedShape::finish(bool recentre)
{
    if (!recentre || mLocalVertices.empty()) return;
    Vector2 sum = Vector2::Zero;
    for (const Vector2& v : mLocalVertices) sum += v;
    // The mean of the vertices, not the centroid of the area: x values 0, 0 and 3 give 1, and
    // become -1, -1 and 2.
    const Vector2 mean = sum / static_cast<float>(mLocalVertices.size());
    for (Vector2& v : mLocalVertices) v -= mean;
}

std::vector<Vector2> ClosedShape::transformVertices(const Vector2& position, float angle,
                                                    const Vector2& scale) const
{
    std::vector<Vector2> out(mLocalVertices.size());
    transformVertices(position, angle, scale, out);
    return out;
}

void ClosedShape::transformVertices(const Vector2& position, float angle, const Vector2& scale,
                                    std::vector<Vector2>& out) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const std::size_t n = mLocalVertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float x = mLocalVertices[i].X * scale.X;
        const float y = mLocalVertices[i].Y * scale.Y;
        out[i] = Vector2(c * x - s * y + position.X, s * x + c * y + position.Y);
    }
}

double ClosedShape::getSignedDoubleArea(const std::vector<Vector2>& outline)
{
    double sum = 0.0;
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2& a = outline[i];
        const Vector2& b = outline[(i + 1) % n];
        // The unit square (0,0), (0,1), (1,1), (1,0) sums to -2, so it is clockwise.
        sum += static_cast<double>(a.X) * b.Y - static_cast<double>(b.X) * a.Y;
    }
    return sum;
}

bool ClosedShape::isClockwise(const std::vector<Vector2>& outline)
{
    return getSignedDoubleArea(outline) < 0.0;
}

} // namespace QuivoPhysics
