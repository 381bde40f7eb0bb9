#pragma once

namespace Orvane {

class BinaryReader;
class BinaryWriter;
class ReplayManager;

// Something a replay records (a body, the camera, a switch, a rope). It keeps
// its own keyframes; the ReplayManager tells it when to take one and which
// moment to show, and has it write and read its own record.
class ReplayableObject {
public:
    virtual ~ReplayableObject() = default;

    // Show the state at `time`; `previousTime` is the manager's time before the change.
    virtual void setTime(float previousTime, float time) = 0;
    // Store the current state as a keyframe at `time`.
    virtual void addKeyframe(float time) = 0;
    virtual void clearKeyframes() = 0;
    // Forget the keyframes later than `time`.
    virtual void clearKeyframesAfter(float time) = 0;
    virtual void serializeToBinary(BinaryWriter& writer) = 0;
    // Replace the keyframes with the record read from the stream; returns the
    // record's length in seconds. Throws the archive's exception on bad data.
    virtual float buildFromBinary(BinaryReader& reader) = 0;

    // The manager this object is registered with; null until registered.
    ReplayManager* getReplayManager() const { return mReplayManager; }
    void setReplayManager(ReplayManager* manager) { mReplayManager = manager; }

private:
    ReplayManager* mReplayManager = nullptr;
};

} // namespace Orvane
