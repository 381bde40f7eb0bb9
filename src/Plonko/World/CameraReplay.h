#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "Orvane/Replay/ReplayableObject.h"

namespace Plonko {

// Records the game camera's box at most every mMinInterval seconds and
// plays it back by blending the boxes. The game screen writes mPosition (and
// the size through setSize) every frame and reads both back in playback.
class CameraReplay : public Orvane::ReplayableObject {
public:
    struct Keyframe {
        float mTime = 0.0f;
        Orvane::AABB mBox;
    };

    explicit CameraReplay(int reserve);

    // A view the game can draw in bounded time: a finite centre at most
    // kMaxViewCoordinate from the origin and a size above 0 and at most
    // kMaxViewSize each way (the game's views are 36 to 70 units wide).
    // Views read from files are held to it.
    static constexpr float kMaxViewCoordinate = 1.0e6f;
    static constexpr float kMaxViewSize = 1000.0f;
    static bool isDrawableView(const Orvane::Vector2& centre, const Orvane::Vector2& size);

    void setSize(Orvane::Vector2 size);

    void setTime(float previousTime, float time) override;
    void addKeyframe(float time) override;
    void clearKeyframes() override;
    void clearKeyframesAfter(float time) override;
    // u32 count; per keyframe f32 time, minimum x, y, maximum x, y.
    void serializeToBinary(Orvane::BinaryWriter& writer) override;
    float buildFromBinary(Orvane::BinaryReader& reader) override;

    Orvane::Vector2 mPosition;                              // camera centre
    Orvane::Vector2 mSize = Orvane::Vector2(1.0f, 1.0f);
    Orvane::Vector2 mHalfSize = Orvane::Vector2(1.0f, 1.0f);
    std::vector<Keyframe> mKeyframes;                       // time order
    std::int32_t mCurrentIndex = 0;                         // pair of the last setTime
    float mMinInterval = 0.5f;                              // seconds between keyframes
};

} // namespace Plonko
