/*
 * Turns the parsed control data of one scene entry into live controls on its object, platform
 * before motor; an entry may carry both, one or neither.
 */
#include "Plonko/World/SceneControls.h"

#include "Plonko/World/KinematicMotor.h"
#include "Plonko/World/KinematicPlatform.h"

namespace Plonko {

GameSoftBody::KinematicPlatform* SceneControls::attach(GameSoftBody& object, const SceneDescription::ObjectInfo& entry)
{
    GameSoftBody::KinematicPlatform* platform = nullptr;
    if (entry.mIsPlatform) {
        const SceneDescription::PlatformInfo& p = entry.mPlatform;
        platform = new GameSoftBody::KinematicPlatform(object.mBody, p.mStart, p.mEnd, p.mSecondsPerLoop,
                                                       p.mStartOffset, p.mPauseAtEnds);
        platform->mTriggerBehavior = p.mTriggerBehavior;
        // The list and the caller get the same pointer, so a path linked through the return value
        // reaches the attached platform.
        object.mControls.push_back(platform);
    }
    if (entry.mIsMotor) {
        auto* motor = new GameSoftBody::KinematicMotor(object.mBody);
        // The two command types are separate, so a field added to them must also be copied here.
        for (const auto& c : entry.mMotor.mCommands) {
            GameSoftBody::KinematicMotor::MotorControlCommand command;
            command.mType = c.mType;
            command.mDuration = c.mDuration;
            command.mAngle = c.mAngle;
            command.mAmount = c.mAmount;
            motor->mCommands.push_back(command);
        }
        motor->mTriggerBehavior = entry.mMotor.mTriggerBehavior;
        object.mControls.push_back(motor);
    }
    return platform;
}

} // namespace Plonko
