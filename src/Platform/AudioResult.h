#pragma once

namespace Platform {

// Outcome of every audio-layer call. A failed call changes nothing.
enum class AudioResult {
    Ok,
    NotInitialized,     // the system has not been started
    AlreadyInitialized, // the system was started before
    InvalidParam,       // an argument outside its range
    InvalidHandle,      // the channel has ended or was stolen, or the sound was released
    FileNotFound,
    FileBad,            // the file could not be read or decoded
    Unsupported,        // the operation does not apply to this kind of sound
    NoDevice,           // no playback device could be opened
    RecordDevice,       // no capture device could be opened
    ChannelsExhausted,  // every channel is busy with a sound that cannot be stolen
    OutOfMemory,
    TooLarge,           // the file holds more channels, a higher rate or a longer sound than the call allows
    Cancelled,          // the call's cancel flag was raised
};

// A short English text for console messages.
const char* audioErrorString(AudioResult result);

} // namespace Platform
