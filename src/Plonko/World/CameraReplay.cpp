/*
 * Records the camera as boxes spaced at least a minimum time apart and, in playback, turns the two
 * boxes around a time back into a centre and a size. The live view is held in mPosition, mSize and
 * mHalfSize: addKeyframe reads the position and half size, setTime overwrites all three. The size
 * should be changed through setSize, which keeps the half size in step. mCurrentIndex refers into
 * mKeyframes, so whatever replaces or shortens the list has to deal with it as well.
 */
#include "Plonko/World/CameraReplay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/KeyframeSearch.h"

using Orvane::Vector2;

namespace Plonko {

namespace {

// Five 4-byte floats: the time and the two corners of the box.
constexpr std::size_t kCameraKeyframeBytes = 20;

} // namespace

CameraReplay::CameraReplay(int reserve)
{
    mKeyframes.reserve(static_cast<std::size_t>(std::max(reserve, 0)));
}

bool CameraReplay::isDrawableView(const Vector2& centre, const Vector2& size)
{
    const auto within = [](float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; };
    // The size range includes 0, so the two tests at the end are what refuse an empty view.
    return within(centre.X, -kMaxViewCoordinate, kMaxViewCoordinate) &&
           within(centre.Y, -kMaxViewCoordinate, kMaxViewCoordinate) && within(size.X, 0.0f, kMaxViewSize) &&
           within(size.Y, 0.0f, kMaxViewSize) && size.X > 0.0f && size.Y > 0.0f;
}

void CameraReplay::setSize(Vector2 size)
{
    mSize = size;
    mHalfSize = size * 0.5f;
}

void CameraReplay::setTime(float, float time)
{
    // With nothing recorded the view stays as it was last set.
    if (mKeyframes.empty()) return;
    const KeyframePair pair = findKeyframePair(mKeyframes, time, mCurrentIndex);
    const Orvane::AABB& a = mKeyframes[static_cast<std::size_t>(pair.first)].mBox;
    const Orvane::AABB& b = mKeyframes[static_cast<std::size_t>(pair.second)].mBox;
    mPosition = a.getCenter().lerp(b.getCenter(), pair.blend);
    mSize = a.getSize().lerp(b.getSize(), pair.blend);
    mHalfSize = mSize * 0.5f;
}

void CameraReplay::addKeyframe(float time)
{
    // With the interval at 0.5 and a keyframe at 2.0, a call at 2.3 is dropped and one at 2.5 is
    // stored. The first call is stored at any time.
    if (!mKeyframes.empty() && time - mKeyframes.back().mTime < mMinInterval) return;
    Keyframe key;
    key.mTime = time;
    key.mBox = Orvane::AABB(mPosition - mHalfSize, mPosition + mHalfSize);
    mKeyframes.push_back(key);
}

void CameraReplay::clearKeyframes()
{
    mKeyframes.clear();
    mCurrentIndex = 0;
}

void CameraReplay::clearKeyframesAfter(float time)
{
    cutKeyframesAfter(mKeyframes, time, mCurrentIndex);
}

void CameraReplay::serializeToBinary(Orvane::BinaryWriter& writer)
{
    writer.Write(static_cast<std::uint32_t>(mKeyframes.size()));
    for (const Keyframe& key : mKeyframes) {
        writer.Write(key.mTime);
        writer.Write(key.mBox.Min.X);
        writer.Write(key.mBox.Min.Y);
        writer.Write(key.mBox.Max.X);
        writer.Write(key.mBox.Max.Y);
    }
}

float CameraReplay::buildFromBinary(Orvane::BinaryReader& reader)
{
    const std::int32_t count = reader.ReadCount(kCameraKeyframeBytes);
    std::vector<Keyframe> keys;
    // Keeps the storage reserved at construction, since the swap below replaces the old vector.
    keys.reserve(std::max(mKeyframes.capacity(), static_cast<std::size_t>(count)));
    for (std::int32_t i = 0; i < count; ++i) {
        float time = 0.0f;
        Vector2 min;
        Vector2 max;
        reader.Read(time);
        reader.Read(min.X);
        reader.Read(min.Y);
        reader.Read(max.X);
        reader.Read(max.Y);
        Keyframe key;
        key.mTime = checkedKeyframeTime(time, keys.empty() ? nullptr : &keys.back().mTime);
        key.mBox = Orvane::AABB(min, max);
        if (!isDrawableView(key.mBox.getCenter(), key.mBox.getSize())) {
            throw Orvane::ArchiveException(Orvane::ArchiveException::INPUT_STREAM_ERROR,
                                           "camera replay keyframe " + std::to_string(i) + " is not a view to draw");
        }
        keys.push_back(key);
    }
    // Reached only when each keyframe has passed its checks, so a bad file leaves the old
    // recording in place. The index belonged to the old list and could lie past the end of the new
    // one.
    mKeyframes.swap(keys);
    mCurrentIndex = 0;
    return mKeyframes.empty() ? 0.0f : mKeyframes.back().mTime;
}

} // namespace Plonko
