/*
 * Plays a list of turns, moves and waits on a kinematic body. update starts the list, counts down
 * the current command's time and places the body between the command's start and target values.
 * When the time is up, _goCommand takes the body's present pose as the next start and works out
 * the next target from it. Command -1 is idle.
 */
#include "Plonko/World/KinematicMotor.h"

#include <cmath>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Math/VectorTools.h"
#include "QuivoPhysics/Body.h"

namespace Plonko {

GameSoftBody::KinematicMotor::KinematicMotor(QuivoPhysics::Body* body) : KinematicControl(body, KCT_MOTOR) {}

void GameSoftBody::KinematicMotor::reset()
{
    _goCommand(-1, false);
}

void GameSoftBody::KinematicMotor::_goCommand(int index, bool playSound)
{
    const float volume = _volumeFactor();
    if (mCommands.empty() || index == -1) {
        mCurrentCommand = -1;
        mCurrentType = MC_WAIT;
        mTimeRemaining = mCurrentDuration = 0.0f;
        mStartValue = mTargetValue = mBody->mDerivedPosition;
        return;
    }
    int i = index < 0 ? 0 : index;
    if (i >= static_cast<int>(mCommands.size())) {
        // Past its last command the list wraps to 0, but with behavior 1 and the power gone it
        // goes idle here, and update decides when it starts again.
        if (mTriggerBehavior == 1 && !mPowerOn) {
            _goCommand(-1, playSound);
            if (mCommands.back().mType != MC_WAIT && playSound) {
                _pauseLoop();
                _playStop(volume);
            }
            return;
        }
        i = 0;
    }
    const MotorControlCommand& command = mCommands[static_cast<std::size_t>(i)];
    mCurrentCommand = i;
    mCurrentType = command.mType;
    mCurrentDuration = mTimeRemaining = command.mDuration;
    if (command.mType == MC_MOVE) {
        mStartValue = mBody->mDerivedPosition;
        mTargetValue = mStartValue + Orvane::VectorTools::rotateVector(Orvane::Vector2(command.mAmount, 0.0f),
                                                                       command.mAngle);
    } else if (command.mType == MC_ROTATE) {
        mStartValue.X = mBody->mDerivedAngle;
        mTargetValue.X = mStartValue.X + command.mAngle;
    }
    // A wait under 0.5 s counts as moving, so the loop sound runs on through short gaps between
    // commands instead of ending with a stop sound.
    const bool moving = command.mType == MC_ROTATE || command.mType == MC_MOVE ||
                        (command.mType == MC_WAIT && command.mDuration < 0.5f);
    if (moving) {
        if (playSound) _playLoop(volume);
    } else {
        _pauseLoop();
        if (playSound) _playStop(volume);
    }
}

void GameSoftBody::KinematicMotor::update(float dt, bool silent)
{
    KinematicControl::update(dt, silent);
    if (mCurrentCommand == -1) {
        // A silent run starts without power. The command begun here has its first time taken off
        // in the next update.
        const bool start = mTriggerBehavior == 1 ? (mPowerOn || !mTriggerControlled || silent)
                                                 : (!mTriggerControlled || mTriggerBehavior == 0 || silent);
        if (!mCommands.empty() && start) _goCommand(0, !silent);
        return;
    }
    if (mTriggerControlled && !silent) {
        // Returning here freezes a command half done: its remaining time is kept, so behavior 0
        // carries on from the same spot when power returns.
        const bool goesOn = (mTriggerBehavior == 0 && mPowerOn) || mTriggerBehavior == 1;
        if (!goesOn) return;
    }
    mTimeRemaining -= dt;
    if (mTimeRemaining <= 0.0f) _goCommand(mCurrentCommand + 1, !silent);
    if (mCurrentCommand == -1) return;

    // A command of no duration is done at once (no 0 / 0).
    const float f = mCurrentDuration > 0.0f ? (mCurrentDuration - mTimeRemaining) / mCurrentDuration : 1.0f;
    // With a duration of 2 s and 0.5 s left, f is 0.75, so a turn from 0 to 1 radian stands at
    // 0.75.
    if (mCurrentType == MC_ROTATE) {
        mBody->setKinematicAngle(mStartValue.X + (mTargetValue.X - mStartValue.X) * f);
    } else if (mCurrentType == MC_MOVE && mCurrentDuration > 0.0f) {
        mBody->setKinematicPosition(mStartValue + (mTargetValue - mStartValue) * f);
    }
}

float GameSoftBody::KinematicMotor::getPeriod()
{
    float turn = 0.0f;
    float duration = 0.0f;
    for (const MotorControlCommand& c : mCommands) {
        if (c.mType == MC_ROTATE) turn += c.mAngle;
        duration += c.mDuration;
    }
    int loops = 1;
    // A list that turns by part of a circle needs several loops to come round: 1.5 radians gives
    // 6.28 / 1.5, cut to 4 loops, so a 2 s list has a period of 8 s. The cap of 150 bounds tiny
    // turns (0.02 radians would need 314).
    const float a = std::fabs(turn);
    if (a > 0.01f && a < 3.14159265f) {
        loops = static_cast<int>(6.2831855f / a);
        if (loops <= 0) loops = 1;
        if (loops > 150) loops = 150;
    }
    return static_cast<float>(loops) * duration;
}

bool GameSoftBody::KinematicMotor::IsCurrentlyTriggered()
{
    if (!mTriggerControlled) return false;
    if (mTriggerBehavior == 0) return mPowerOn;
    return mCurrentCommand != -1;
}

void GameSoftBody::KinematicMotor::saveState(Orvane::BinaryWriter& writer)
{
    KinematicControl::saveState(writer);
    writer.Write(static_cast<std::int32_t>(mCurrentCommand));
    writer.Write(static_cast<std::int32_t>(mCurrentType));
    writer.Write(mCurrentDuration);
    writer.Write(mTimeRemaining);
    // Start and target are saved because they come from the pose at the command's start and cannot
    // be worked out again halfway.
    writer.Write(mStartValue.X);
    writer.Write(mStartValue.Y);
    writer.Write(mTargetValue.X);
    writer.Write(mTargetValue.Y);
}

bool GameSoftBody::KinematicMotor::restoreState(Orvane::BinaryReader& reader)
{
    KinematicControl::restoreState(reader);
    reader.Read(mCurrentCommand);
    reader.Read(mCurrentType);
    reader.Read(mCurrentDuration);
    reader.Read(mTimeRemaining);
    reader.Read(mStartValue.X);
    reader.Read(mStartValue.Y);
    reader.Read(mTargetValue.X);
    reader.Read(mTargetValue.Y);
    return true;
}

} // namespace Plonko
