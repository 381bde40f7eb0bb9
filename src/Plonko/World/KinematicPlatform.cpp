/*
 * Moves a platform by means of a phase angle. update advances the phase, through _freeMotion for a
 * steady swing or _travelOnPower for trips that follow the power, and _place turns it into a
 * position on the line or path. Arrivals and rests set the phase to exactly an end angle, and the
 * equality and strict comparisons elsewhere rely on that.
 */
#include "Plonko/World/KinematicPlatform.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/GamePath.h"
#include "QuivoPhysics/Body.h"

namespace Plonko {

GameSoftBody::KinematicPlatform::KinematicPlatform(QuivoPhysics::Body* body, Orvane::Vector2 start,
                                                   Orvane::Vector2 end, float secondsPerLoop, float startOffset,
                                                   float pauseAtEnds)
    : KinematicControl(body, KCT_PLATFORM), mStart(start), mEnd(end), mStartOffset(startOffset),
      mPauseAtEnds(pauseAtEnds)
{
    // The negated test refuses a NaN as well, which `secondsPerLoop <= 0` would let through.
    if (!(secondsPerLoop > 0.0f) || !std::isfinite(secondsPerLoop)) {
        throw std::invalid_argument("platform seconds per loop must be above 0, not " +
                                    std::to_string(secondsPerLoop));
    }
    mPhaseStep = TwoPi / secondsPerLoop;
    reset();
}

void GameSoftBody::KinematicPlatform::reset()
{
    // An offset of 0.75 gives 4.71 + 4.71 = 9.42, less one turn 3.14: the middle of the line, on
    // the way back.
    mPhase = ThreeHalfPi + mStartOffset * TwoPi;
    for (int turn = 0; turn < 64 && mPhase > TwoPi; ++turn) mPhase -= TwoPi;
    // A huge offset must not spin here for ever.
    if (mPhase > TwoPi) mPhase = std::fmod(mPhase, TwoPi);
    // Offsets 0 and 0.5 begin at an end point, so the rest due there is served first.
    mPauseTimer = (mStartOffset == 0.0f || mStartOffset == 0.5f) ? mPauseAtEnds : 0.0f;
}

float GameSoftBody::KinematicPlatform::getPeriod()
{
    return TwoPi / mPhaseStep + 2.0f * mPauseAtEnds;
}

bool GameSoftBody::KinematicPlatform::IsCurrentlyTriggered()
{
    if (!mTriggerControlled) return false;
    if (mTriggerBehavior == 0) return mPowerOn;
    return mPhase != ThreeHalfPi;
}

void GameSoftBody::KinematicPlatform::update(float dt, bool silent)
{
    KinematicControl::update(dt, silent);
    const float volume = _volumeFactor();
    if (mTriggerControlled && mTriggerBehavior == 1) {
        _travelOnPower(dt, silent, volume);
    } else if (mTriggerControlled && !mPowerOn && !silent) {
        return; // stands still, not even placed
    } else {
        _freeMotion(dt, silent, volume);
    }
    _place();
}

void GameSoftBody::KinematicPlatform::_travelOnPower(float dt, bool silent, float volume)
{
    const float step = dt * mPhaseStep;
    if (mPowerOn || silent) {
        // Heading for the end point, pi/2.
        if (mPhase == HalfPi) {
            if (!silent && _loopPlaying()) _pauseLoop();
            return;
        }
        bool arrived = false;
        // The phase takes the way round that reaches pi/2 without crossing 3pi/2: from the start
        // point it falls through pi, while from below pi/2 or above 3pi/2 it rises, wrapping at
        // 2pi.
        if (mPhase < HalfPi || mPhase > ThreeHalfPi) {
            mPhase += step;
            // Without the upper bound a phase just past 3pi/2, such as 4.8, would count as arrived
            // at once.
            if (mPhase >= HalfPi && mPhase < ThreeHalfPi) {
                arrived = true;
            } else if (mPhase > TwoPi) {
                mPhase -= TwoPi;
            }
        } else {
            mPhase -= step;
            arrived = mPhase <= HalfPi;
        }
        if (arrived) {
            mPhase = HalfPi;
            if (!silent) _playStop(volume);
        }
        if (!silent && !_loopPlaying()) _playLoop(volume);
        return;
    }
    if (silent) return;
    // Unpowered: heading back for the start point, 3pi/2.
    if (mPhase == ThreeHalfPi) {
        if (_loopPlaying()) _pauseLoop();
        return;
    }
    bool arrived = false;
    // From exactly the end point the phase falls through 0 and wraps to 2pi, so a trip out and
    // back makes one full turn of the phase.
    if (mPhase > HalfPi && mPhase <= ThreeHalfPi) {
        mPhase += step;
        arrived = mPhase >= ThreeHalfPi;
    } else {
        mPhase -= step;
        arrived = mPhase > HalfPi && mPhase <= ThreeHalfPi;
    }
    if (arrived) {
        mPhase = ThreeHalfPi;
        _playStop(volume);
    }
    if (mPhase < 0.0f) mPhase += TwoPi;
    if (!_loopPlaying()) _playLoop(volume);
}

void GameSoftBody::KinematicPlatform::_freeMotion(float dt, bool silent, float volume)
{
    if (mPauseTimer > 0.0f) {
        mPauseTimer -= dt;
        return;
    }
    if (!silent && !_loopPlaying()) _playLoop(volume);
    const float old = mPhase;
    mPhase += dt * mPhaseStep;
    // The strict test on the old phase lets the platform leave after its rest: the next step
    // starts at exactly pi/2 and no longer counts as crossing it.
    if (old < HalfPi && mPhase >= HalfPi && mPauseAtEnds > 0.0f) {
        _restAt(HalfPi, silent, volume);
    } else if (old < ThreeHalfPi && mPhase > ThreeHalfPi) {
        if (mPauseAtEnds > 0.0f) _restAt(ThreeHalfPi, silent, volume);
    } else if (mPhase > TwoPi) {
        mPhase -= TwoPi;
    }
}

void GameSoftBody::KinematicPlatform::_restAt(float phase, bool silent, float volume)
{
    mPhase = phase;
    mPauseTimer = mPauseAtEnds;
    _pauseLoop();
    if (!silent) _playStop(volume);
}

void GameSoftBody::KinematicPlatform::_place()
{
    Orvane::Vector2 position;
    if (mPath == nullptr) {
        // Phase 3pi/2 has sine -1 and gives t = 0, the start; pi gives 0.5, the middle; pi/2 gives
        // 1, the end.
        const double t = 0.5 + 0.5 * std::sin(static_cast<double>(mPhase));
        position = mStart + (mEnd - mStart) * static_cast<float>(t);
    } else if (!mPath->mClosed) {
        const float t = static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(mPhase)));
        position = mPath->evaluate(t);
    } else {
        // A closed path has no ends to ease at, so its parameter grows evenly with the phase;
        // 3pi/2 gives 0.75.
        position = mPath->evaluate(mPhase / TwoPi);
    }
    mBody->setKinematicPosition(position);
}

void GameSoftBody::KinematicPlatform::saveState(Orvane::BinaryWriter& writer)
{
    KinematicControl::saveState(writer);
    writer.Write(mPhase);
    writer.Write(mPauseTimer);
}

bool GameSoftBody::KinematicPlatform::restoreState(Orvane::BinaryReader& reader)
{
    KinematicControl::restoreState(reader);
    reader.Read(mPhase);
    reader.Read(mPauseTimer);
    return true;
}

} // namespace Plonko
