/*
 * Records a rope's point positions and powered flag as timed keyframes, blends them back onto the
 * rope for playback, and saves or loads them as a binary record. The rope's current point count
 * ties these together: it sizes the point pool, every saved keyframe must match it, and a record
 * made for another count is refused. mCurrentIndex is kept between lookups and goes back to 0
 * whenever the whole list is cleared or replaced.
 */
#include "Plonko/World/FakeRopeReplay.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/FakeRope.h"
#include "Plonko/World/KeyframeSearch.h"

using Orvane::ArchiveException;
using Orvane::Vector2;

namespace Plonko {

namespace {

// Playback scrolls a powered rope's texture at this share of the time moved.
constexpr float kPlaybackScroll = 0.25f / 9.0f;

} // namespace

FakeRopeReplay::FakeRopeReplay(FakeRope* rope, int reserve) : mRope(rope)
{
    const std::size_t keys = static_cast<std::size_t>(std::max(reserve, 0));
    mPointPool = std::make_unique<KeyframePointPool>(static_cast<std::size_t>(_pointCount()) * sizeof(Vector2), keys);
    mKeyframes.reserve(keys);
}

int FakeRopeReplay::_pointCount() const
{
    return mRope != nullptr ? mRope->getPointCount() : 0;
}

void FakeRopeReplay::setTime(float previousTime, float time)
{
    if (mKeyframes.empty() || mRope == nullptr) return;
    const KeyframePair pair = findKeyframePair(mKeyframes, time, mCurrentIndex);
    const Keyframe& a = mKeyframes[static_cast<std::size_t>(pair.first)];
    const Keyframe& b = mKeyframes[static_cast<std::size_t>(pair.second)];
    // The smallest of the three sizes bounds the loop, so neither keyframe nor the rope is read or
    // written past its end.
    const std::size_t n = std::min({a.mPoints.size(), b.mPoints.size(), mRope->mPoints.size()});
    for (std::size_t i = 0; i < n; ++i) mRope->mPoints[i].Position = a.mPoints[i].lerp(b.mPoints[i], pair.blend);
    // A flag cannot be blended, so it switches halfway: a blend of 0.5 still takes the earlier
    // keyframe's. It must be set before forceScroll, which does nothing for an unpowered rope.
    mRope->mPowered = pair.blend <= 0.5f ? a.mPowered : b.mPowered;
    // Signed, so rewinding scrolls the other way. Moving 0.9 seconds passes 0.025, which
    // forceScroll multiplies by ten to shift the texture by 0.25.
    mRope->forceScroll((time - previousTime) * kPlaybackScroll);
    mRope->updateAABB();
}

void FakeRopeReplay::addKeyframe(float time)
{
    if (mRope == nullptr) return;
    if (!mKeyframes.empty()) {
        // The first keyframe is taken even from a culled rope, so playback has something to show;
        // later ones are skipped because update does not step a culled rope.
        if (mRope->mCulled) return;
        const Keyframe& last = mKeyframes.back();
        // A change of the powered flag is recorded at once, even inside the minimum interval.
        if (time - last.mTime < mMinInterval && mRope->mPowered == last.mPowered) return;
    }
    Keyframe key(mPointPool.get());
    key.mTime = time;
    key.mPowered = mRope->mPowered;
    key.mPoints.reserve(mRope->mPoints.size());
    for (const auto& p : mRope->mPoints) key.mPoints.push_back(p.Position);
    mKeyframes.push_back(std::move(key));
}

void FakeRopeReplay::clearKeyframes()
{
    mKeyframes.clear();
    mCurrentIndex = 0;
}

void FakeRopeReplay::clearKeyframesAfter(float time)
{
    cutKeyframesAfter(mKeyframes, time, mCurrentIndex);
}

void FakeRopeReplay::serializeToBinary(Orvane::BinaryWriter& writer)
{
    const int points = _pointCount();
    // The record stores one point count for all keyframes. Checking every keyframe before the
    // first write means a mismatch throws without leaving half a record in the stream.
    for (const Keyframe& key : mKeyframes) {
        if (static_cast<int>(key.mPoints.size()) != points) {
            throw std::runtime_error("rope replay keyframe holds " + std::to_string(key.mPoints.size()) +
                                     " points, the rope " + std::to_string(points));
        }
    }
    writer.Write(static_cast<std::uint32_t>(mKeyframes.size()));
    writer.Write(static_cast<std::uint32_t>(points));
    for (const Keyframe& key : mKeyframes) {
        writer.Write(key.mTime);
        for (const Vector2& p : key.mPoints) {
            writer.Write(p.X);
            writer.Write(p.Y);
        }
        writer.Write(static_cast<unsigned char>(key.mPowered ? 1 : 0));
    }
}

float FakeRopeReplay::buildFromBinary(Orvane::BinaryReader& reader)
{
    std::uint32_t count = 0;
    std::uint32_t points = 0;
    reader.Read(count);
    reader.Read(points);
    const int expected = _pointCount();
    if (points != static_cast<std::uint32_t>(expected)) {
        throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR,
                               "rope replay record of " + std::to_string(points) + " points for a rope of " +
                                   std::to_string(expected));
    }
    // Four bytes of time, eight per point and one for the flag: 10 points make 85 bytes, so 1000
    // bytes left allow at most 11 keyframes. This is tested before anything is reserved, so a
    // corrupt count cannot ask for a huge allocation, and dividing avoids overflow in a product.
    const std::uint64_t bytesPerKeyframe = 4 + 8 * static_cast<std::uint64_t>(points) + 1;
    if (count > reader.getBytesLeft() / bytesPerKeyframe) {
        throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR,
                               "rope replay count " + std::to_string(count) + " does not fit the data left");
    }

    // Filled separately and swapped in at the end, so an exception part way through leaves the
    // present keyframes as they were.
    std::vector<Keyframe> keys;
    // The swap also hands over capacity, so the room reserved earlier for recording is not lost
    // when a short record is loaded.
    keys.reserve(std::max(mKeyframes.capacity(), static_cast<std::size_t>(count)));
    for (std::uint32_t i = 0; i < count; ++i) {
        Keyframe key;
        float time = 0.0f;
        reader.Read(time);
        // Each time is checked against the one before it; the first has no predecessor and passes
        // null.
        key.mTime = checkedKeyframeTime(time, keys.empty() ? nullptr : &keys.back().mTime);
        key.mPoints.resize(points);
        for (Vector2& p : key.mPoints) {
            reader.Read(p.X);
            reader.Read(p.Y);
        }
        unsigned char powered = 0;
        reader.Read(powered);
        if (powered > 1) {
            throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR,
                                   "rope replay powered flag " + std::to_string(powered) + " is not 0 or 1");
        }
        key.mPowered = powered == 1;
        keys.push_back(std::move(key));
    }
    mKeyframes.swap(keys);
    mCurrentIndex = 0;
    // The last keyframe's time, or 0 for an empty record.
    return mKeyframes.empty() ? 0.0f : mKeyframes.back().mTime;
}

} // namespace Plonko
