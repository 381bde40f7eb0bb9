#pragma once

#include <cstdint>

#include "Orvane/Math/Vector2.h"
#include "Plonko/World/GameSoftBody.h"

namespace Orvane {
class SoundEffectInstance;
}

namespace Plonko {

// Moves one level object's kinematic body every sub-step by script. It can
// be trigger controlled (powered for 60 updates by each trigger), and it owns
// a loop sound that plays while the body moves, fading with the distance to
// the listener. A missing sound (no audio device, an empty group) is silence.
class GameSoftBody::KinematicControl {
public:
    static constexpr int PowerUpdates = 60;
    static constexpr int LoopSoundGroup = 15;
    static constexpr int StopSoundGroup = 16;
    static constexpr float LoopVolume = 0.2f;

    KinematicControl(QuivoPhysics::Body* body, KinematicControlType type);
    virtual ~KinematicControl();
    KinematicControl(const KinematicControl&) = delete;
    KinematicControl& operator=(const KinematicControl&) = delete;

    // One sub-step. silent: no sounds, and move as if powered (finalize's sweep).
    virtual void update(float dt, bool silent);
    virtual void reset() {}
    // Seconds after which the motion repeats.
    virtual float getPeriod() = 0;
    virtual void setTriggerPowerOn(bool on);
    virtual bool IsCurrentlyTriggered() { return false; }
    virtual void adjustSoundVolume(Orvane::Vector2 listener);
    virtual void saveState(Orvane::BinaryWriter& writer);
    virtual bool restoreState(Orvane::BinaryReader& reader);
    virtual void pauseSounds();

    QuivoPhysics::Body* mBody = nullptr;    // not owned
    KinematicControlType mType;
    bool mTriggerControlled = false;
    bool mPowerOn = false;
    std::int32_t mPowerCountdown = 0;       // updates until the power goes off
    Orvane::SoundEffectInstance* mSound = nullptr; // owned; may be null
    Orvane::Vector2 mListenerPos;

protected:
    // 1 within 15 units of the listener, 0 beyond 25.
    float _volumeFactor() const;
    bool _loopPlaying();
    void _playLoop(float volume);
    void _pauseLoop();
    static void _playStop(float volume);
};

} // namespace Plonko
