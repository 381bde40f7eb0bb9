/*
 * Maps each result code to a fixed English text. The strings are literals, so callers may keep the
 * pointer and must not free it.
 */
#include "Platform/AudioResult.h"

namespace Platform {

const char* audioErrorString(AudioResult result)
{
    // There is no default label, so compilers that check switches over enums can warn when a new
    // result has no text here.
    switch (result) {
    case AudioResult::Ok: return "no error";
    case AudioResult::NotInitialized: return "the audio system has not been started";
    case AudioResult::AlreadyInitialized: return "the audio system has already been started";
    case AudioResult::InvalidParam: return "an argument is out of range";
    case AudioResult::InvalidHandle: return "the channel has ended or its sound was released";
    case AudioResult::FileNotFound: return "file not found";
    case AudioResult::FileBad: return "the file is not a sound file that can be decoded";
    case AudioResult::Unsupported: return "not supported for this kind of sound";
    case AudioResult::NoDevice: return "no audio output device could be opened";
    case AudioResult::RecordDevice: return "no audio input device could be opened";
    case AudioResult::ChannelsExhausted: return "no free channel";
    case AudioResult::OutOfMemory: return "not enough memory";
    case AudioResult::TooLarge: return "more channels, a higher rate or a longer sound than allowed here";
    case AudioResult::Cancelled: return "stopped";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown error";
}

} // namespace Platform
