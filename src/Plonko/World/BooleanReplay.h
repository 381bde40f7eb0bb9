#pragma once

#include <vector>

#include "Orvane/Replay/ReplayableObject.h"

namespace Plonko {

// Records the changes of one bool (the sticky tyres, the balloon's flags):
// the first keyframe holds the starting value, every later one a change.
// Playback applies the changes passed over going forward and undoes them
// going back; the starting value is never undone.
class BooleanReplay : public Orvane::ReplayableObject {
public:
    struct ChangeKey {
        float mTime = 0.0f;
        bool mValue = false; // the value from this time on
    };

    // `target` must outlive the replay.
    BooleanReplay(bool& target, int reserve);

    // Times below 0 count as 0: there is nothing before the start to show.
    void setTime(float previousTime, float time) override;
    void addKeyframe(float time) override;
    void clearKeyframes() override;
    void clearKeyframesAfter(float time) override;
    // u32 count; per keyframe f32 time, u8 value 0 or 1.
    void serializeToBinary(Orvane::BinaryWriter& writer) override;
    float buildFromBinary(Orvane::BinaryReader& reader) override;

    bool* mTarget;                      // not owned
    std::vector<ChangeKey> mKeyframes;  // time order
};

} // namespace Plonko
