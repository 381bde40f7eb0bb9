/*
 * Keeps what scripted bodies have in common: trigger power that runs out by itself, and a loop
 * sound whose volume follows the listener's distance. A trigger sets the power, each base update
 * counts it down, and the subclasses call that update first so that they act on the current power.
 * The listener position from the last volume adjustment also sets the volume of sounds started
 * later.
 */
#include "Plonko/World/KinematicControl.h"

#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/GameSettings.h"
#include "QuivoPhysics/Body.h"

namespace Plonko {

GameSoftBody::KinematicControl::KinematicControl(QuivoPhysics::Body* body, KinematicControlType type)
    : mBody(body), mType(type)
{
    mSound = Orvane::SoundManager::getInstancePtr()->newSoundFromGroup(LoopSoundGroup);
    if (mSound != nullptr) mSound->setVolume(LoopVolume);
}

GameSoftBody::KinematicControl::~KinematicControl()
{
    delete mSound;
}

void GameSoftBody::KinematicControl::update(float /*dt*/, bool /*silent*/)
{
    // Power set to 60 is still on after 60 updates (count 0); the 61st makes the count -1 and
    // turns it off. A new trigger in between starts again from 60.
    --mPowerCountdown;
    if (mPowerCountdown < 0) mPowerOn = false;
}

void GameSoftBody::KinematicControl::setTriggerPowerOn(bool on)
{
    mPowerOn = on;
    mPowerCountdown = PowerUpdates;
}

void GameSoftBody::KinematicControl::adjustSoundVolume(Orvane::Vector2 listener)
{
    mListenerPos = listener;
    if (mSound != nullptr) mSound->setVolume(LoopVolume * _volumeFactor());
}

void GameSoftBody::KinematicControl::saveState(Orvane::BinaryWriter& writer)
{
    // restoreState reads the two fields in this order, and subclasses write their own after them.
    writer.Write(mPowerOn);
    writer.Write(static_cast<std::int32_t>(mPowerCountdown));
}

bool GameSoftBody::KinematicControl::restoreState(Orvane::BinaryReader& reader)
{
    reader.Read(mPowerOn);
    reader.Read(mPowerCountdown);
    return true;
}

void GameSoftBody::KinematicControl::pauseSounds()
{
    _pauseLoop();
}

float GameSoftBody::KinematicControl::_volumeFactor() const
{
    return GameSettings::calculateSoundVolumeFactor(mListenerPos, mBody->mDerivedPosition, 15.0f, 25.0f);
}

bool GameSoftBody::KinematicControl::_loopPlaying()
{
    return mSound != nullptr && mSound->getState() == Orvane::SoundEffectInstance::STATE_PLAYING;
}

void GameSoftBody::KinematicControl::_playLoop(float volume)
{
    if (mSound != nullptr) mSound->play(volume);
}

void GameSoftBody::KinematicControl::_pauseLoop()
{
    if (mSound != nullptr) mSound->pause();
}

void GameSoftBody::KinematicControl::_playStop(float volume)
{
    Orvane::SoundManager::getInstancePtr()->playSoundFromGroup(StopSoundGroup, volume);
}

} // namespace Plonko
