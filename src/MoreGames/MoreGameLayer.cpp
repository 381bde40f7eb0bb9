/*
 * Blends layer values for a tween and converts between a layer's centre and size and a rectangle
 * given by its corner.
 */
#include "MoreGames/MoreGameLayer.h"

#include <algorithm>

// t is not clamped: 0 gives a, 1 gives b, and values outside extrapolate.
MoreGameLayer::Values MoreGameLayer::Values::lerp(const Values& a, const Values& b, double t)
{
    Values v;
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    v.positionX = mix(a.positionX, b.positionX);
    v.positionY = mix(a.positionY, b.positionY);
    v.width = mix(a.width, b.width);
    v.height = mix(a.height, b.height);
    v.zPosition = mix(a.zPosition, b.zPosition);
    v.opacity = mix(a.opacity, b.opacity);
    v.transform = MoreGameTransform::lerp(a.transform, b.transform, t);
    return v;
}

MoreGameLayer::Rect MoreGameLayer::frame() const
{
    // The frame is flat: the corners' x and y after the transform, without perspective.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // Corners are measured from the centre, so a width of 100 scaled by 2 spans -100 to 100 before
    // the position is added.
    for (const double cx : {-0.5, 0.5}) {
        for (const double cy : {-0.5, 0.5}) {
            const auto p = model.transform.apply(cx * model.width, cy * model.height, 0.0);
            // Avoids a division by zero.
            const double w = p[3] != 0.0 ? p[3] : 1.0;
            minX = std::min(minX, p[0] / w);
            maxX = std::max(maxX, p[0] / w);
            minY = std::min(minY, p[1] / w);
            maxY = std::max(maxY, p[1] / w);
        }
    }
    return Rect{model.positionX + minX, model.positionY + minY, maxX - minX, maxY - minY};
}

// The transform stays as it is. An x of 10 with a width of 40 puts the centre at 30.
void MoreGameLayer::setFrame(const Rect& r)
{
    model.width = r.width;
    model.height = r.height;
    model.positionX = r.x + r.width * 0.5;
    model.positionY = r.y + r.height * 0.5;
}
