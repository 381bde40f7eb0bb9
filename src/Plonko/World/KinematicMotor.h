#pragma once

#include <vector>

#include "Plonko/World/KinematicControl.h"

namespace Plonko {

// Runs a list of commands on a kinematic body: turn by an angle, move by an
// amount in a direction, or wait, each over its duration; the list loops.
class GameSoftBody::KinematicMotor : public GameSoftBody::KinematicControl {
public:
    enum CommandType : std::int32_t { MC_ROTATE = 0, MC_MOVE = 1, MC_WAIT = 2 };
    struct MotorControlCommand {
        std::int32_t mType = MC_ROTATE;
        float mDuration = 1.0f;             // seconds
        float mAngle = 0.0f;                // radians: the turn, or the direction of a move
        float mAmount = 0.0f;               // units moved
    };

    explicit KinematicMotor(QuivoPhysics::Body* body);

    void update(float dt, bool silent) override;
    void reset() override;
    float getPeriod() override;
    bool IsCurrentlyTriggered() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    bool restoreState(Orvane::BinaryReader& reader) override;

    // Trigger controlled: 0 runs only while powered; 1 starts on power and
    // finishes the list; other values run only when silent.
    std::int32_t mTriggerBehavior = 0;
    std::vector<MotorControlCommand> mCommands;
    std::int32_t mCurrentCommand = -1;      // -1 idle
    std::int32_t mCurrentType = MC_WAIT;
    float mCurrentDuration = 0.0f;
    float mTimeRemaining = 0.0f;
    Orvane::Vector2 mStartValue;            // position, or angle in X
    Orvane::Vector2 mTargetValue;           // position, or angle in X

private:
    void _goCommand(int index, bool playSound);
};

} // namespace Plonko
