#pragma once

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "Orvane/IO/ArchiveException.h"

namespace Plonko {

// The keyframe pair around a time, shared by the replay objects. Keyframes
// are in time order and have a float `mTime`.
struct KeyframePair {
    int first = 0;
    int second = 0;
    float blend = 0.0f; // 0 at first, 1 at second
};

// Walks from `currentIndex` (the pair of the last search, so playback moving
// a little costs a step or two) to the pair (i, i + 1) with time(i) <= t <
// time(i + 1); before the first keyframe both ends are the first, after the
// last both are the last. `currentIndex` becomes i. Needs a keyframe.
template <typename Keyframe>
KeyframePair findKeyframePair(const std::vector<Keyframe>& keyframes, float t, std::int32_t& currentIndex)
{
    KeyframePair pair;
    const int n = static_cast<int>(keyframes.size());
    if (n <= 1) {
        currentIndex = 0;
        return pair;
    }
    int i = std::clamp(static_cast<int>(currentIndex), 0, n - 1);
    while (i + 1 < n && keyframes[i].mTime <= t && keyframes[i + 1].mTime <= t) ++i;
    while (i >= 0 && keyframes[i].mTime > t) --i;
    if (i < 0) {
        currentIndex = 0;
        return pair;
    }
    currentIndex = i;
    pair.first = i;
    pair.second = i + 1 < n ? i + 1 : i;
    const float span = keyframes[pair.second].mTime - keyframes[i].mTime;
    pair.blend = span != 0.0f ? (t - keyframes[i].mTime) / span : 0.0f;
    return pair;
}

// Drops the keyframes later than `t`; `currentIndex` becomes the last one left.
template <typename Keyframe>
void cutKeyframesAfter(std::vector<Keyframe>& keyframes, float t, std::int32_t& currentIndex)
{
    while (!keyframes.empty() && keyframes.back().mTime > t) keyframes.pop_back();
    currentIndex = keyframes.empty() ? 0 : static_cast<std::int32_t>(keyframes.size()) - 1;
}

// The longest a recording may run, in seconds (a day): far beyond any level,
// and small enough that float times still step by milliseconds.
constexpr float kMaxKeyframeTime = 86400.0f;

// A keyframe time read from a record: finite, within a day either side of
// the start and not before the one before it (the search relies on the
// order), or the record is refused.
inline float checkedKeyframeTime(float time, const float* previous)
{
    if (!std::isfinite(time) || std::fabs(time) > kMaxKeyframeTime || (previous != nullptr && time < *previous)) {
        throw Orvane::ArchiveException(Orvane::ArchiveException::INPUT_STREAM_ERROR,
                                       "replay keyframe time " + std::to_string(time) + " is out of order");
    }
    return time;
}

} // namespace Plonko
