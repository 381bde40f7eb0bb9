#pragma once

#include "Plonko/World/KinematicControl.h"

namespace Plonko {

class GamePath;

// Swings a kinematic body between two points with a sine ease, or along a
// path, with optional rests at the ends. The phase runs over [0, 2pi]: the
// start point is at 3pi/2, the end point at pi/2.
class GameSoftBody::KinematicPlatform : public GameSoftBody::KinematicControl {
public:
    static constexpr float HalfPi = 1.5707964f;
    static constexpr float ThreeHalfPi = 4.712389f;
    static constexpr float TwoPi = 6.2831855f;

    // Throws std::invalid_argument when secondsPerLoop is not above 0 (the
    // phase would not be finite).
    KinematicPlatform(QuivoPhysics::Body* body, Orvane::Vector2 start, Orvane::Vector2 end, float secondsPerLoop,
                      float startOffset, float pauseAtEnds);

    void update(float dt, bool silent) override;
    void reset() override;
    float getPeriod() override;
    bool IsCurrentlyTriggered() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    bool restoreState(Orvane::BinaryReader& reader) override;

    Orvane::Vector2 mStart;                 // at phase 3pi/2
    Orvane::Vector2 mEnd;                   // at phase pi/2
    GamePath* mPath = nullptr;              // not owned; when set, followed instead
    float mPhaseStep = 0.0f;                // radians per second
    float mPhase = 0.0f;                    // [0, 2pi]
    float mStartOffset = 0.0f;              // fraction of a loop
    float mPauseAtEnds = 0.0f;              // seconds
    float mPauseTimer = 0.0f;               // seconds of rest left
    // Trigger controlled: 1 travels to the end while powered and back when
    // not; any other value moves only while powered.
    std::int32_t mTriggerBehavior = 0;

private:
    void _travelOnPower(float dt, bool silent, float volume);
    void _freeMotion(float dt, bool silent, float volume);
    void _restAt(float phase, bool silent, float volume);
    void _place();
};

} // namespace Plonko
