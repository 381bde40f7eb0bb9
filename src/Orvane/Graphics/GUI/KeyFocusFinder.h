#pragma once

#include <cstddef>
#include <vector>

#include "Orvane/Graphics/GUI/KeyMove.h"
#include "Orvane/Math/AABB.h"

namespace Orvane {

// Where the keys' choice goes among controls given by their boxes (screen
// units, y down), as television and console menus move it:
// - an arrow goes to the nearest box that way, a box level with the one it
//   leaves (overlapping it across the way it goes by half the smaller one)
//   before one further off aside, a row below before one further down;
// - reading order runs row by row from the top, left to right within a row;
//   boxes whose middles lie within half the smaller height of the row's
//   first box share its row.
class KeyFocusFinder {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The index of the box an arrow from `from` reaches, kNone when nothing
    // lies that way. A box equal to `from` is never reached.
    static std::size_t nearest(const AABB& from, KeyMove move, const std::vector<AABB>& boxes);
    // The indices of the boxes in reading order.
    static std::vector<std::size_t> readingOrder(const std::vector<AABB>& boxes);

    // Whether b lies that way of `from` at all: its far edge beyond from's,
    // and its near edge not behind from's near edge; or, for boxes that
    // overlap, its middle beyond from's middle.
    static bool liesToward(const AABB& from, KeyMove move, const AABB& b);
    // Whether a beats b as the box an arrow from `from` reaches.
    static bool beats(const AABB& from, KeyMove move, const AABB& a, const AABB& b);
};

} // namespace Orvane
