/*
 * Turns a body's motion into timed poses with point positions, and back again. addKeyframe appends
 * frames while recording; on playback setTime asks _findPair for the two frames around a moment
 * and writes their blend into the body. Saving and loading share _placeShape, which fills
 * mShapePoints with the rigid shape at a key's pose, so a record needs offsets just for points
 * that stand away from it. Keyframes must stay in time order throughout.
 */
#include "Plonko/World/SoftBodyReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "QuivoPhysics/Body.h"

namespace Plonko {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 6.28318531f;
constexpr float TimeScale = 4096.0f;
// A signed byte then reaches 127 / 64, about 1.98 units; a longer move is cut to that until the
// next full key.
constexpr float PositionScale = 64.0f;
constexpr float AngleScale = 128.0f;
constexpr float OffsetScale = 32.0f;
constexpr float DeformedSquared = 0.01f;
constexpr unsigned char FullKeyMark = 255;
constexpr unsigned char EndOfIndices = 255;
constexpr unsigned char NoNibble = 15;
// Indices then run from 0 to 13, so a packed high nibble is not 15 and no index byte can be
// mistaken for the end mark.
constexpr int NibblePoints = 14;
// The fewest bytes a key takes: a delta key and an empty index list.
constexpr std::uint64_t MinKeyBytes = 5;

[[noreturn]] void badRecord(const std::string& detail)
{
    throw Orvane::ArchiveException(Orvane::ArchiveException::INPUT_STREAM_ERROR, "soft-body replay: " + detail);
}

// Moves `moving` by whole turns toward `fixed` until they are at most half a
// turn apart. Angles far apart (only a damaged record has them) are reduced
// at once rather than by millions of steps.
float turnToward(float moving, float fixed)
{
    // Example: moving 3.1 and fixed -3.1 differ by 6.2, so one step gives -3.183, which is 0.083
    // from fixed.
    for (int step = 0; step < 64 && std::fabs(fixed - moving) > Pi; ++step) {
        moving += moving < fixed ? TwoPi : -TwoPi;
    }
    if (std::fabs(fixed - moving) > Pi) moving = fixed + std::remainder(moving - fixed, TwoPi);
    return moving;
}

// Scaled, clamped to -127..127 and truncated toward zero; a value that is
// not a number (a body the physics could not hold) records as 0.
signed char toByte(float value, float scale)
{
    // Tested before the clamp, which would let it through to an undefined cast to int. Infinity is
    // clamped to 127 or -127.
    if (std::isnan(value * scale)) return 0;
    const float scaled = std::clamp(value * scale, -127.0f, 127.0f);
    return static_cast<signed char>(static_cast<int>(scaled));
}

float readFinite(Orvane::BinaryReader& reader, const char* what)
{
    float value = 0.0f;
    reader.Read(value);
    if (!std::isfinite(value)) badRecord(std::string("non-finite ") + what);
    return value;
}

} // namespace

SoftBodyReplay::SoftBodyReplay(QuivoPhysics::Body* body, float minMoveSquared, float minInterval)
    : mBody(body), mMinMoveSquared(minMoveSquared), mMinInterval(minInterval)
{
    // A still body keeps one keyframe.
    const std::size_t firstKeys = mBody != nullptr && !mBody->mIsStatic ? 1024 : 1;
    mPointPool = std::make_unique<KeyframePointPool>(static_cast<std::size_t>(_pointCount()) * sizeof(Orvane::Vector2),
                                                     firstKeys);
    mShapePoints.assign(static_cast<std::size_t>(_pointCount()), Orvane::Vector2());
    mKeyframes.reserve(mBody != nullptr && !mBody->mIsStatic ? (mBody->mKinematic ? 5400 : 2700) : 1);
}

int SoftBodyReplay::_pointCount() const
{
    return mBody != nullptr ? mBody->mPointMassCount : 0;
}

// The first keyframe is taken whatever the body's state, so playback has a frame to hold. Times
// should rise from call to call: after a rewind, clearKeyframesAfter must run before recording
// goes on, or the list loses its order.
void SoftBodyReplay::addKeyframe(float time)
{
    if (mBody == nullptr) return;
    if (!mKeyframes.empty()) {
        if (mBody->mIsStatic || mBody->mIgnoreMe) return;
        if (mInWorldFunction && !mInWorldFunction()) return;
        const Keyframe& last = mKeyframes.back();
        // Past the interval a frame is added even if nothing moved. Within it a point must have
        // moved: with limits 0.03 and 0.005, a frame after 0.02 s needs a move of more than about
        // 0.071 units.
        if (!(time - last.mTime > mMinInterval)) {
            bool moved = false;
            const std::size_t n = std::min(last.mPoints.size(), mBody->mPointMasses.size());
            for (std::size_t i = 0; i < n && !moved; ++i) {
                moved = (mBody->mPointMasses[i].Position - last.mPoints[i]).lengthSquared() > mMinMoveSquared;
            }
            if (!moved) return;
        }
    }
    if (mScale.X == 0.0f && mScale.Y == 0.0f) mScale = mBody->mScale;
    Keyframe key(mPointPool.get());
    key.mTime = time;
    key.mPosition = mBody->mDerivedPosition;
    key.mAngle = mBody->mDerivedAngle;
    key.mFull = mForceFullKeyframe;
    mForceFullKeyframe = false;
    key.mPoints.reserve(mBody->mPointMasses.size());
    for (const QuivoPhysics::PointMass& p : mBody->mPointMasses) key.mPoints.push_back(p.Position);
    mKeyframes.push_back(std::move(key));
}

void SoftBodyReplay::_findPair(float t, int& i, int& j, float& blend)
{
    const int n = static_cast<int>(mKeyframes.size());
    blend = 0.0f;
    if (n == 1) {
        i = j = 0;
        mCurrentIndex = 0;
        return;
    }
    i = std::clamp(mCurrentIndex, 0, n - 1);
    while (i < n - 1 && mKeyframes[i].mTime <= t && mKeyframes[i + 1].mTime <= t) ++i;
    while (i >= 0 && mKeyframes[i].mTime > t) --i;
    // Outside the recorded span both indices name the nearest end key and the blend stays 0, so
    // that pose is held.
    if (i >= n - 1) {
        i = j = n - 1;
    } else if (i < 0) {
        i = j = 0;
    } else {
        j = i + 1;
        const float span = mKeyframes[j].mTime - mKeyframes[i].mTime;
        if (span != 0.0f) blend = (t - mKeyframes[i].mTime) / span;
    }
    mCurrentIndex = i;
}

void SoftBodyReplay::setTime(float /*previousTime*/, float time)
{
    if (mKeyframes.empty() || mBody == nullptr) return;
    int i = 0;
    int j = 0;
    float blend = 0.0f;
    _findPair(time, i, j, blend);
    if (mBody->mIsStatic) return;

    const Keyframe& a = mKeyframes[static_cast<std::size_t>(i)];
    const Keyframe& b = mKeyframes[static_cast<std::size_t>(j)];
    const Orvane::Vector2 position = a.mPosition.lerp(b.mPosition, blend);
    // b's angle is first brought within half a turn of a's, so the blend goes the short way:
    // halfway from 3.1 to -3.1 is about 3.14, not 0.
    const float angle = a.mAngle + (turnToward(b.mAngle, a.mAngle) - a.mAngle) * blend;
    const std::size_t n = std::min({mBody->mPointMasses.size(), a.mPoints.size(), b.mPoints.size()});
    for (std::size_t k = 0; k < n; ++k) {
        mBody->mPointMasses[k].Position = a.mPoints[k].lerp(b.mPoints[k], blend);
    }
    // These calls follow the point loop, so that what the body derives from its points belongs to
    // the blended frame and not the one before.
    mBody->setKinematicPosition(position);
    mBody->setKinematicAngle(angle);
    mBody->derivePositionAndAngle(0.0f);
    mBody->updateAABB(0.0f, true);
    mBody->updateEdgeInfo(true);
}

void SoftBodyReplay::clearKeyframes()
{
    mKeyframes.clear();
    mCurrentIndex = 0;
}

// A key exactly at the given time stays: keys at 0, 0.03 and 0.06 cut at 0.03 leave two, and the
// index moves to 1.
void SoftBodyReplay::clearKeyframesAfter(float time)
{
    while (!mKeyframes.empty() && mKeyframes.back().mTime > time) mKeyframes.pop_back();
    mCurrentIndex = mKeyframes.empty() ? 0 : static_cast<int>(mKeyframes.size()) - 1;
}

// The result stays in the shared mShapePoints until the next call. It depends on mScale, so the
// scale must be set first. The list ends with _pointCount() entries.
void SoftBodyReplay::_placeShape(const Orvane::Vector2& position, float angle)
{
    if (mBody == nullptr) {
        mShapePoints.clear();
        return;
    }
    // The transform writes over entries that must already be there.
    mShapePoints.resize(mBody->getShape().getVertices().size());
    mBody->transformShapeVertices(position, angle, mScale, mShapePoints);
    // A subclass's shape could hold another count; every point still needs a place.
    mShapePoints.resize(static_cast<std::size_t>(_pointCount()), position);
}

// Both checks run before the first write, so a refused replay adds nothing to the writer.
void SoftBodyReplay::serializeToBinary(Orvane::BinaryWriter& writer)
{
    const int pointCount = _pointCount();
    if (pointCount > MaxPoints) {
        throw Orvane::ArchiveException(Orvane::ArchiveException::OUTPUT_STREAM_ERROR,
                                       "soft-body replay: " + std::to_string(pointCount) +
                                           " points; a record holds at most 255");
    }
    for (const Keyframe& key : mKeyframes) {
        if (key.mPoints.size() != static_cast<std::size_t>(pointCount)) {
            throw Orvane::ArchiveException(Orvane::ArchiveException::OUTPUT_STREAM_ERROR,
                                           "soft-body replay: a keyframe has " + std::to_string(key.mPoints.size()) +
                                               " points, the body " + std::to_string(pointCount));
        }
    }
    writer.Write(static_cast<std::uint32_t>(mKeyframes.size()));
    writer.Write(static_cast<std::uint32_t>(pointCount));
    writer.Write(mScale.X);
    writer.Write(mScale.Y);

    int deltasLeft = 0;
    std::vector<unsigned char> indices;
    for (std::size_t k = 0; k < mKeyframes.size(); ++k) {
        const Keyframe& key = mKeyframes[k];
        // If nothing else forces a full key, keys 0, 13, 26 and so on are full, with 12 deltas
        // between them.
        bool full = k == 0 || key.mFull || deltasLeft == 0;
        int dt = 0;
        if (!full) {
            const Keyframe& previous = mKeyframes[k - 1];
            // A gap of 0.03 s scales to 122.88 and is stored as 122; one of 0.0625 s scales to 256
            // and needs a full key.
            const float scaledDt = (key.mTime - previous.mTime) * TimeScale;
            // Compared as a float so that huge or negative gaps never reach the int cast.
            full = !(scaledDt >= 0.0f && scaledDt < 255.0f);
            if (!full) dt = static_cast<int>(scaledDt);
        }
        if (full) {
            writer.Write(FullKeyMark);
            writer.Write(key.mTime);
            writer.Write(key.mPosition.X);
            writer.Write(key.mPosition.Y);
            writer.Write(key.mAngle);
            deltasLeft = DeltaKeysPerFullKey;
        } else {
            const Keyframe& previous = mKeyframes[k - 1];
            // Deltas are taken from the recorded previous key, but the reader adds them to its
            // decoded one, so truncation errors add up until the next full key.
            const Orvane::Vector2 move = key.mPosition - previous.mPosition;
            // The previous angle is turned toward the new one, so crossing half a turn stays a
            // small step: from 3.1 to -3.1 is 0.083, stored as 10.
            const float turn = key.mAngle - turnToward(previous.mAngle, key.mAngle);
            writer.Write(static_cast<unsigned char>(dt));
            writer.Write(toByte(move.X, PositionScale));
            writer.Write(toByte(move.Y, PositionScale));
            writer.Write(toByte(turn, AngleScale));
            --deltasLeft;
        }

        _placeShape(key.mPosition, key.mAngle);
        indices.clear();
        for (int p = 0; p < pointCount; ++p) {
            if ((key.mPoints[p] - mShapePoints[p]).lengthSquared() >= DeformedSquared) {
                indices.push_back(static_cast<unsigned char>(p));
            }
        }
        if (pointCount <= NibblePoints) {
            // Indices 2, 5 and 9 become the bytes 0x25 and 0x9F, where the last low nibble marks
            // an odd count.
            for (std::size_t n = 0; n < indices.size(); n += 2) {
                const unsigned char low = n + 1 < indices.size() ? indices[n + 1] : NoNibble;
                writer.Write(static_cast<unsigned char>((indices[n] << 4) | low));
            }
        } else {
            for (unsigned char index : indices) writer.Write(index);
        }
        writer.Write(EndOfIndices);
        // Offsets follow in the order of the indices, which the reader relies on. An offset of 0.5
        // is stored as 16; each axis is limited to about 3.97 units.
        for (unsigned char index : indices) {
            const Orvane::Vector2 offset = key.mPoints[index] - mShapePoints[index];
            writer.Write(toByte(offset.X, OffsetScale));
            writer.Write(toByte(offset.Y, OffsetScale));
        }
    }
}

// Returns the time of the last key, or 0 for a record without keys.
float SoftBodyReplay::buildFromBinary(Orvane::BinaryReader& reader)
{
    std::uint32_t keyCount = 0;
    std::uint32_t pointCount = 0;
    reader.Read(keyCount);
    reader.Read(pointCount);
    if (pointCount != static_cast<std::uint32_t>(_pointCount())) {
        badRecord("record has " + std::to_string(pointCount) + " points, the body " + std::to_string(_pointCount()));
    }
    Orvane::Vector2 scale;
    scale.X = readFinite(reader, "scale");
    scale.Y = readFinite(reader, "scale");
    // Tested before memory is reserved for the keys: with 100 bytes left, a count above 20 cannot
    // be true.
    if (keyCount > reader.getBytesLeft() / MinKeyBytes) {
        badRecord(std::to_string(keyCount) + " keyframes do not fit in the bytes left");
    }
    const int points = static_cast<int>(pointCount);
    // Every key becomes a whole frame, however few bytes it took.
    reader.spendExpansion(static_cast<std::uint64_t>(keyCount) *
                              (sizeof(Keyframe) + static_cast<std::uint64_t>(points) * sizeof(Orvane::Vector2)),
                          "soft-body replay");

    // Decoded aside, so a record that breaks off leaves the keyframes as they were.
    const Orvane::Vector2 oldScale = mScale;
    // _placeShape reads mScale, so the new scale must be in place before the first key is decoded.
    mScale = scale;
    std::vector<Keyframe> keys;
    keys.reserve(keyCount);
    std::vector<int> listed;
    std::vector<bool> seen;
    try {
        for (std::uint32_t k = 0; k < keyCount; ++k) {
            Keyframe key(points);
            unsigned char mark = 0;
            reader.Read(mark);
            if (mark == FullKeyMark) {
                key.mTime = readFinite(reader, "time");
                key.mPosition.X = readFinite(reader, "position");
                key.mPosition.Y = readFinite(reader, "position");
                key.mAngle = readFinite(reader, "angle");
            } else {
                if (keys.empty()) badRecord("the first key is a delta key");
                const Keyframe& previous = keys.back();
                signed char d[3] = {0, 0, 0};
                for (signed char& v : d) reader.Read(v);
                key.mTime = previous.mTime + static_cast<float>(mark) / TimeScale;
                key.mPosition = previous.mPosition +
                                Orvane::Vector2(static_cast<float>(d[0]) / PositionScale,
                                                static_cast<float>(d[1]) / PositionScale);
                key.mAngle = previous.mAngle + static_cast<float>(d[2]) / AngleScale;
            }

            listed.clear();
            seen.assign(pointCount, false);
            auto list = [&](int index) {
                if (index >= points) {
                    badRecord("point index " + std::to_string(index) + " of " + std::to_string(points) + " points");
                }
                // A repeated index would have its offset added twice. Refusing it also bounds the
                // loop below, as every byte but the end mark lists at least one new point.
                if (seen[static_cast<std::size_t>(index)]) badRecord("point " + std::to_string(index) + " listed twice");
                seen[static_cast<std::size_t>(index)] = true;
                listed.push_back(index);
            };
            for (;;) {
                unsigned char byte = 0;
                reader.Read(byte);
                if (byte == EndOfIndices) break;
                if (points <= NibblePoints) {
                    if ((byte >> 4) != NoNibble) list(byte >> 4);
                    if ((byte & 0x0F) != NoNibble) list(byte & 0x0F);
                } else {
                    list(byte);
                }
            }

            _placeShape(key.mPosition, key.mAngle);
            // Every point starts on the rigid shape at the decoded pose; the listed ones then get
            // their offsets added.
            for (int p = 0; p < points; ++p) key.mPoints[p] = mShapePoints[p];
            for (int index : listed) {
                signed char offset[2] = {0, 0};
                reader.Read(offset[0]);
                reader.Read(offset[1]);
                key.mPoints[index] += Orvane::Vector2(static_cast<float>(offset[0]) / OffsetScale,
                                                      static_cast<float>(offset[1]) / OffsetScale);
            }
            keys.push_back(std::move(key));
        }
    } catch (...) {
        // The old keyframes belong with the old scale, so it is put back before the exception
        // passes on.
        mScale = oldScale;
        throw;
    }
    mKeyframes = std::move(keys);
    mCurrentIndex = mKeyframes.empty() ? 0 : static_cast<int>(mKeyframes.size()) - 1;
    return mKeyframes.empty() ? 0.0f : mKeyframes.back().mTime;
}

} // namespace Plonko
