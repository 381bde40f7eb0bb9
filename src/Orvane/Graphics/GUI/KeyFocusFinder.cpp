#include "Orvane/Graphics/GUI/KeyFocusFinder.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// Sharing more than an edge.
bool overlap(const AABB& a, const AABB& b)
{
    return a.Min.X < b.Max.X && a.Max.X > b.Min.X && a.Min.Y < b.Max.Y && a.Max.Y > b.Min.Y;
}

bool horizontal(KeyMove move)
{
    return move == KeyMove::Left || move == KeyMove::Right;
}

// From from's leading edge to b's near edge, or to its far edge: negative
// for an edge behind it.
float along(const AABB& from, KeyMove move, const AABB& b, bool farEdge)
{
    switch (move) {
    case KeyMove::Left: return from.Min.X - (farEdge ? b.Min.X : b.Max.X);
    case KeyMove::Right: return (farEdge ? b.Max.X : b.Min.X) - from.Max.X;
    case KeyMove::Up: return from.Min.Y - (farEdge ? b.Min.Y : b.Max.Y);
    default: return (farEdge ? b.Max.Y : b.Min.Y) - from.Max.Y;
    }
}

// Whether b lies wholly past from's leading edge.
bool whollyBeyond(const AABB& from, KeyMove move, const AABB& b)
{
    return along(from, move, b, false) >= 0.0f;
}

// Whether b overlaps from across the way of the move by half the smaller
// of the two at least: level with it. A corner's worth is not level (a
// button in a corner beside the top of a large picture).
bool level(const AABB& from, KeyMove move, const AABB& b)
{
    const float low = horizontal(move) ? std::max(from.Min.Y, b.Min.Y) : std::max(from.Min.X, b.Min.X);
    const float high = horizontal(move) ? std::min(from.Max.Y, b.Max.Y) : std::min(from.Max.X, b.Max.X);
    const float smaller = horizontal(move) ? std::min(from.getSize().Y, b.getSize().Y)
                                           : std::min(from.getSize().X, b.getSize().X);
    return high - low > 0.0f && high - low >= 0.5f * smaller;
}

// From from's leading edge to b's near edge, none when they overlap.
float gapTo(const AABB& from, KeyMove move, const AABB& b)
{
    return std::max(0.0f, along(from, move, b, false));
}

// From from's leading edge to b's far edge, at least 1.
float reachTo(const AABB& from, KeyMove move, const AABB& b)
{
    return std::max(1.0f, along(from, move, b, true));
}

// How far the middles lie apart across the way.
float aside(const AABB& from, KeyMove move, const AABB& b)
{
    const Vector2 f = from.getCenter(), c = b.getCenter();
    return horizontal(move) ? std::fabs(f.Y - c.Y) : std::fabs(f.X - c.X);
}

// A level box beats one aside that lies not wholly beyond; a row (column)
// nearer than the far edge of another box comes before it.
bool levelBeats(const AABB& from, KeyMove move, const AABB& a, const AABB& b)
{
    if (!level(from, move, a) || level(from, move, b)) return false;
    if (!whollyBeyond(from, move, b)) return true;
    if (horizontal(move)) return true;
    return gapTo(from, move, a) < reachTo(from, move, b);
}

float weighted(const AABB& from, KeyMove move, const AABB& b)
{
    // Along the way counts thirteen times as much as aside, squared.
    const float ahead = gapTo(from, move, b);
    const float off = aside(from, move, b);
    return 13.0f * ahead * ahead + off * off;
}

} // namespace

bool KeyFocusFinder::liesToward(const AABB& from, KeyMove move, const AABB& b)
{
    // A box on or in another (a block's buttons) lies the way its middle does.
    if (overlap(from, b)) {
        const Vector2 f = from.getCenter(), c = b.getCenter();
        switch (move) {
        case KeyMove::Left: return c.X < f.X - 1.0f;
        case KeyMove::Right: return c.X > f.X + 1.0f;
        case KeyMove::Up: return c.Y < f.Y - 1.0f;
        default: return c.Y > f.Y + 1.0f;
        }
    }
    switch (move) {
    case KeyMove::Left: return (from.Max.X > b.Max.X || from.Min.X >= b.Max.X) && from.Min.X > b.Min.X;
    case KeyMove::Right: return (from.Min.X < b.Min.X || from.Max.X <= b.Min.X) && from.Max.X < b.Max.X;
    case KeyMove::Up: return (from.Max.Y > b.Max.Y || from.Min.Y >= b.Max.Y) && from.Min.Y > b.Min.Y;
    default: return (from.Min.Y < b.Min.Y || from.Max.Y <= b.Min.Y) && from.Max.Y < b.Max.Y;
    }
}

bool KeyFocusFinder::beats(const AABB& from, KeyMove move, const AABB& a, const AABB& b)
{
    if (!liesToward(from, move, a)) return false;
    if (!liesToward(from, move, b)) return true;
    if (levelBeats(from, move, a, b)) return true;
    if (levelBeats(from, move, b, a)) return false;
    return weighted(from, move, a) < weighted(from, move, b);
}

std::size_t KeyFocusFinder::nearest(const AABB& from, KeyMove move, const std::vector<AABB>& boxes)
{
    std::size_t best = kNone;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!liesToward(from, move, boxes[i])) continue;
        // Of equals, the first given stays.
        if (best == kNone || beats(from, move, boxes[i], boxes[best])) best = i;
    }
    return best;
}

std::vector<std::size_t> KeyFocusFinder::readingOrder(const std::vector<AABB>& boxes)
{
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto middle = [&boxes](std::size_t i) { return boxes[i].getCenter(); };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return middle(a).Y < middle(b).Y; });
    std::vector<std::size_t> result;
    result.reserve(order.size());
    for (std::size_t start = 0; start < order.size();) {
        const AABB& first = boxes[order[start]];
        std::size_t end = start + 1;
        while (end < order.size()) {
            const AABB& next = boxes[order[end]];
            const float tolerance = 0.5f * std::min(first.getSize().Y, next.getSize().Y);
            if (middle(order[end]).Y - first.getCenter().Y > tolerance) break;
            ++end;
        }
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::size_t a, std::size_t b) { return middle(a).X < middle(b).X; });
        result.insert(result.end(), order.begin() + static_cast<std::ptrdiff_t>(start),
                      order.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return result;
}

} // namespace Orvane
