/*
 * Keeps one bool's history as a short list of changes and writes the right value back into the
 * target while a recording is played in either direction. Recording compares the target with the
 * last stored value, and setTime walks the list between the old and the new time. The list stays
 * in time order, which setTime, trimming and loading all rely on. Loading builds a fresh list and
 * puts it in place only once it has been read in full.
 */
#include "Plonko/World/BooleanReplay.h"

#include <algorithm>
#include <string>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/KeyframeSearch.h"

namespace Plonko {

namespace {

// A 4-byte float time and one value byte, as serializeToBinary writes them; a change to the record
// must change this too.
constexpr std::size_t kBooleanKeyframeBytes = 5;

} // namespace

BooleanReplay::BooleanReplay(bool& target, int reserve) : mTarget(&target)
{
    mKeyframes.reserve(static_cast<std::size_t>(std::max(reserve, 0)));
}

void BooleanReplay::setTime(float previousTime, float time)
{
    previousTime = std::max(previousTime, 0.0f);
    time = std::max(time, 0.0f);
    const int n = static_cast<int>(mKeyframes.size());
    if (time >= previousTime) {
        for (int k = 0; k < n && mKeyframes[k].mTime <= time; ++k) {
            // Both ends count. With changes at 0 (false), 2 (true) and 5 (false), going from 1 to
            // 3 meets only the one at 2 and sets true.
            if (mKeyframes[k].mTime >= previousTime) *mTarget = mKeyframes[k].mValue;
        }
        return;
    }
    // Going back, each change passed over is undone by the value before it;
    // the first keyframe is the starting value, which stays.
    for (int k = n - 1; k >= 0 && mKeyframes[k].mTime >= time; --k) {
        // Going from 6 back to 1 with changes at 0, 2 and 5 first restores the value from 2, then
        // the one from 0.
        if (mKeyframes[k].mTime > time && mKeyframes[k].mTime <= previousTime) {
            *mTarget = k > 0 ? mKeyframes[k - 1].mValue : mKeyframes[0].mValue;
        }
    }
}

void BooleanReplay::addKeyframe(float time)
{
    if (mKeyframes.empty() || mKeyframes.back().mValue != *mTarget) mKeyframes.push_back({time, *mTarget});
}

void BooleanReplay::clearKeyframes()
{
    mKeyframes.clear();
}

void BooleanReplay::clearKeyframesAfter(float time)
{
    while (!mKeyframes.empty() && mKeyframes.back().mTime > time) mKeyframes.pop_back();
}

void BooleanReplay::serializeToBinary(Orvane::BinaryWriter& writer)
{
    writer.Write(static_cast<std::uint32_t>(mKeyframes.size()));
    for (const ChangeKey& key : mKeyframes) {
        writer.Write(key.mTime);
        writer.Write(static_cast<unsigned char>(key.mValue ? 1 : 0));
    }
}

float BooleanReplay::buildFromBinary(Orvane::BinaryReader& reader)
{
    const std::int32_t count = reader.ReadCount(kBooleanKeyframeBytes);
    std::vector<ChangeKey> keys;
    // The swap below hands this vector's storage to the replay, so it takes over the reserve made
    // at construction.
    keys.reserve(std::max(mKeyframes.capacity(), static_cast<std::size_t>(count)));
    for (std::int32_t i = 0; i < count; ++i) {
        float time = 0.0f;
        unsigned char value = 0;
        reader.Read(time);
        reader.Read(value);
        if (value > 1) {
            throw Orvane::ArchiveException(Orvane::ArchiveException::INPUT_STREAM_ERROR,
                                           "boolean replay value " + std::to_string(value) + " is not 0 or 1");
        }
        keys.push_back({checkedKeyframeTime(time, keys.empty() ? nullptr : &keys.back().mTime), value == 1});
    }
    mKeyframes.swap(keys);
    return mKeyframes.empty() ? 0.0f : mKeyframes.back().mTime;
}

} // namespace Plonko
