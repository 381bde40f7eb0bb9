#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "Plonko/World/KeyframePointPool.h"

namespace Plonko {

class FakeRope;

// Records a trigger rope's points and powered state: a keyframe every
// mMinInterval seconds, or at once when the powered state changes; none
// while the rope is culled. Playback blends the points and switches the
// state halfway between two keyframes.
class FakeRopeReplay : public Orvane::ReplayableObject {
    // The recorded keyframes' point lists, made with the replay for the
    // keyframes it reserves. Declared before the keyframes, which it must outlive.
    std::unique_ptr<KeyframePointPool> mPointPool;

public:
    struct Keyframe {
        Keyframe() = default;
        // No points yet; they will come from the pool.
        explicit Keyframe(std::pmr::memory_resource* pool) : mPoints(pool) {}

        float mTime = 0.0f;
        std::pmr::vector<Orvane::Vector2> mPoints; // every rope point, head first
        bool mPowered = false;
    };

    // `rope` (not owned) must outlive the replay; none disables it.
    FakeRopeReplay(FakeRope* rope, int reserve);

    void setTime(float previousTime, float time) override;
    void addKeyframe(float time) override;
    void clearKeyframes() override;
    void clearKeyframesAfter(float time) override;
    // u32 count; u32 point count; per keyframe f32 time, the points as f32
    // x, y, u8 powered 0 or 1. Throws when a keyframe's point count is not
    // the rope's.
    void serializeToBinary(Orvane::BinaryWriter& writer) override;
    // Throws, before reading any keyframe, when the record's point count is
    // not the rope's.
    float buildFromBinary(Orvane::BinaryReader& reader) override;

    FakeRope* mRope;
    std::vector<Keyframe> mKeyframes;   // time order
    std::int32_t mCurrentIndex = 0;     // pair of the last setTime
    float mMinInterval = 0.5f;          // seconds after which a keyframe is taken anyway

private:
    int _pointCount() const;
};

} // namespace Plonko
