/*
 * Plays one sound through one channel handle and reads its samples back, as bytes or as a WAV
 * file. play() has _initChannel() make a paused channel, sets its volume and lets it run; stop()
 * drops the handle, so the next play() makes a new one. Pause, volume, pitch and position calls
 * act on the channel and do nothing without one. getData() and saveToWAV() use the sound instead,
 * so they work without a channel: they check the format, lock a range, copy or write it and
 * unlock.
 */
#include "Orvane/Audio/SoundEffectInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/Log.h"
#include "Platform/AudioSound.h"
#include "Platform/AudioSystem.h"

namespace Orvane {

using Platform::AudioResult;
using Platform::audioErrorString;

namespace {

enum class WriteResult { Ok, OpenFailed, WriteFailed };

// Writes the lowest byte first whatever the machine's byte order: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00.
void putLE(unsigned char* p, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// 44-byte header of a 16-bit mono integer-PCM WAV file.
void makeHeader(unsigned char* h, std::uint32_t rate, std::uint32_t dataBytes)
{
    const std::uint32_t channels = 1;
    const std::uint32_t bits = 16;
    std::memcpy(h, "RIFF", 4);
    // The size field leaves out the first 8 bytes of the file, hence 44 - 8 = 36 on top of the
    // data. One second at 44100 Hz has 88200 data bytes and stores 88236.
    putLE(h + 4, dataBytes + 36, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE(h + 16, 16, 4);
    putLE(h + 20, 1, 2);
    putLE(h + 22, channels, 2);
    putLE(h + 24, rate, 4);
    putLE(h + 28, rate * channels * bits / 8, 4);
    putLE(h + 32, channels * bits / 8, 2);
    putLE(h + 34, bits, 2);
    std::memcpy(h + 36, "data", 4);
    putLE(h + 40, dataBytes, 4);
}

// The player's recording: replaced whole or not at all (BinaryOutputFile).
WriteResult writeWavFile(const std::string& path, std::uint32_t rate, const unsigned char* data, std::uint32_t bytes)
{
    BinaryOutputFile file(path);
    if (!file.isOpen()) return WriteResult::OpenFailed;
    unsigned char header[44];
    makeHeader(header, rate, bytes);
    file.stream().write(reinterpret_cast<const char*>(header), sizeof header);
    if (bytes > 0) file.stream().write(reinterpret_cast<const char*>(data), bytes);
    // The exception ends here as a result value, so saveToWAV() still gets to unlock the sound.
    try {
        file.commit();
    } catch (const std::exception&) {
        return WriteResult::WriteFailed;
    }
    return WriteResult::Ok;
}

} // namespace

SoundEffectInstance::SoundEffectInstance(std::shared_ptr<Platform::AudioSound> sound, Platform::AudioChannelGroup* group)
    : mSound(std::move(sound)), mChannelGroup(group)
{
}

SoundEffectInstance::~SoundEffectInstance()
{
    if (mChannel.isNull()) return;
    unsigned mode = 0;
    // If the mode can't be read, the channel is left alone just like a one-shot.
    if (mChannel.getMode(mode) == AudioResult::Ok && (mode & Platform::AudioLoopNormal) != 0) {
        mChannel.setMode(Platform::AudioLoopOff);
        stop();
    }
}

void SoundEffectInstance::_initChannel()
{
    if (!mChannel.isNull()) return;
    Platform::AudioSystem* system = nullptr;
    AudioResult r = mSound ? mSound->getSystemObject(system) : AudioResult::InvalidHandle;
    if (r != AudioResult::Ok) {
        Log::errorf("getting FMOD System object! [%s]", audioErrorString(r));
        return;
    }
    // The handle goes into mChannel only after success, so a failure leaves it null and play() can
    // tell. Starting paused gives play() time to set the volume before anything is heard.
    Platform::AudioChannel channel;
    r = system->playSound(mSound, mChannelGroup, true, channel);
    if (r != AudioResult::Ok) {
        Log::errorf("playing sound! [%s]", audioErrorString(r));
        return;
    }
    mChannel = channel;
    // This rate is what setPitch() multiplies. A failure here is only logged, and the channel
    // stays usable.
    r = mChannel.getFrequency(mBaseFrequency);
    if (r != AudioResult::Ok) Log::errorf("getting frequency for channel! [%s]", audioErrorString(r));
}

void SoundEffectInstance::play(float volume)
{
    if (volume == 0.0f) {
        stop();
        return;
    }
    if (getState() == STATE_PLAYING) return;
    // Does nothing for a paused instance, which goes on from where it was with the new volume. A
    // finished sound's channel is kept as well, so stop() must come before playing it again.
    _initChannel();
    if (mChannel.isNull()) return;
    // Volume before unpausing, so the first samples already have it.
    mChannel.setVolume(volume);
    mChannel.setPaused(false);
}

void SoundEffectInstance::pause()
{
    if (!mChannel.isNull()) mChannel.setPaused(true);
}

void SoundEffectInstance::resume()
{
    if (getState() == STATE_PAUSED) {
        mChannel.setPaused(false);
    } else {
        // A stopped instance starts at full volume, whatever volume it had before.
        play(1.0f);
    }
}

void SoundEffectInstance::stop()
{
    if (mChannel.isNull()) return;
    mChannel.stop();
    // Without this reset _initChannel() would keep the old handle. Volume and pitch are not stored
    // in the instance, so a pitch set earlier is lost with the channel.
    mChannel = Platform::AudioChannel();
}

int SoundEffectInstance::getState()
{
    if (mChannel.isNull()) return STATE_STOPPED;
    bool paused = false;
    mChannel.getPaused(paused);
    // Asked first because FMOD also reports a paused channel as playing.
    if (paused) return STATE_PAUSED;
    bool playing = false;
    mChannel.isPlaying(playing);
    return playing ? STATE_PLAYING : STATE_STOPPED;
}

void SoundEffectInstance::setVolume(float volume)
{
    if (!mChannel.isNull()) mChannel.setVolume(volume);
}

void SoundEffectInstance::setPitch(float pitch)
{
    // Relative to the original rate, so calls don't add up: at 44100 Hz, 1.5 gives 66150 and a
    // later 0.5 gives 22050. Call it after play(), once there is a channel.
    if (!mChannel.isNull()) mChannel.setFrequency(pitch * mBaseFrequency);
}

void SoundEffectInstance::setPosition(float, float, float) {}

unsigned int SoundEffectInstance::getLength()
{
    unsigned length = 0;
    const AudioResult r = mSound ? mSound->getLength(length) : AudioResult::InvalidHandle;
    if (r != AudioResult::Ok) {
        Log::errorf("getting sound length! [%s]", audioErrorString(r));
        return 0;
    }
    return length;
}

unsigned int SoundEffectInstance::getPlaybackPosition()
{
    if (mChannel.isNull()) return 0;
    unsigned position = 0;
    const AudioResult r = mChannel.getPosition(position);
    if (r != AudioResult::Ok) {
        Log::errorf("getting position! [%s]", audioErrorString(r));
        return 0;
    }
    return position;
}

void SoundEffectInstance::setPlaybackPosition(unsigned int samples)
{
    if (mChannel.isNull()) return;
    const AudioResult r = mChannel.setPosition(samples);
    if (r != AudioResult::Ok) Log::errorf("setting position on sound [%s]", audioErrorString(r));
}

namespace {

// False with the operation's message when the sound is not 16-bit mono.
bool checkFormat(const std::shared_ptr<Platform::AudioSound>& sound, const char* operation)
{
    Platform::AudioSampleFormat format = Platform::AudioSampleFormat::PCM16;
    int channels = 0;
    int bits = 0;
    // A null sound takes the same logged path as a failed query. Past this check the callers can
    // count on exactly 2 bytes per sample.
    const AudioResult r = sound ? sound->getFormat(format, channels, bits) : AudioResult::InvalidHandle;
    if (r != AudioResult::Ok) {
        Log::errorf("getting sound format! [%s]", audioErrorString(r));
        return false;
    }
    if (format != Platform::AudioSampleFormat::PCM16 || bits != 16) {
        Log::errorf("Only PCM16 is supported for %s at this time!", operation);
        return false;
    }
    if (channels != 1) {
        Log::errorf("only single channel sound is supported for %s at this time!", operation);
        return false;
    }
    return true;
}

// Byte count of `samples` samples, limited to what the layer can address.
unsigned bytesOf(std::uint64_t samples)
{
    // The 64-bit product keeps large counts from wrapping: 2^31 samples would come to 0 bytes in
    // 32 bits, but are capped at 0xFFFFFFFF here.
    const std::uint64_t bytes = samples * 2;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(bytes);
}

} // namespace

unsigned int SoundEffectInstance::getData(unsigned int offset, unsigned int length, unsigned char* buffer)
{
    if (!checkFormat(mSound, "getData")) return 0;
    unsigned char* data = nullptr;
    unsigned bytes = 0;
    // Offset and length go in as bytes, so sample 100 and 50 samples ask for 100 bytes from byte
    // 200. The lock reports in bytes how much it really granted, and only that much is copied.
    AudioResult r = mSound->lock(bytesOf(offset), bytesOf(length), data, bytes);
    if (r != AudioResult::Ok) {
        Log::errorf("locking sound! [%s]", audioErrorString(r));
        return 0;
    }
    // With no buffer nothing is copied and 0 is returned, but the sound is still unlocked below.
    if (buffer == nullptr) bytes = 0;
    if (bytes > 0) std::memcpy(buffer, data, bytes);
    r = mSound->unlock(data, bytes);
    if (r != AudioResult::Ok) {
        Log::errorf("unlocking sound! [%s]", audioErrorString(r));
        return 0;
    }
    return bytes;
}

bool SoundEffectInstance::saveToWAV(const std::string& path, unsigned int offset, long length)
{
    if (!checkFormat(mSound, "saveToWAV")) return false;
    unsigned soundLength = 0;
    AudioResult r = mSound->getLength(soundLength);
    if (r != AudioResult::Ok) {
        Log::errorf("getting sound length! [%s]", audioErrorString(r));
        return false;
    }
    // Keeps the unsigned subtraction below from wrapping when the offset lies past the end.
    if (offset > soundLength) offset = soundLength;
    const unsigned available = bytesOf(soundLength - offset);
    // For 1000 samples and offset 900, 200 bytes are available: a length of 50 writes 100 bytes,
    // while 500 or 0 writes all 200.
    unsigned wanted = available;
    if (length > 0 && bytesOf(static_cast<std::uint64_t>(length)) < available) {
        wanted = bytesOf(static_cast<std::uint64_t>(length));
    }
    float frequency = 0.0f;
    // The sound's own rate, not the channel's, so setPitch() has no effect on the saved file.
    mSound->getDefaultFrequency(frequency);

    unsigned char* data = nullptr;
    unsigned bytes = 0;
    r = mSound->lock(bytesOf(offset), wanted, data, bytes);
    if (r != AudioResult::Ok) {
        Log::errorf("locking sound! [%s]", audioErrorString(r));
        return false;
    }
    // The file is written while the lock is held, because data points into the locked sound. Both
    // write failures are logged and still fall through to the unlock.
    const WriteResult written = writeWavFile(path, static_cast<std::uint32_t>(frequency), data, bytes);
    if (written == WriteResult::OpenFailed) Log::error("opening file!");
    if (written == WriteResult::WriteFailed) Log::errorf("writing file! {%s}", path.c_str());
    r = mSound->unlock(data, bytes);
    // An unlock failure is only logged; the result tells whether the file was written.
    if (r != AudioResult::Ok) Log::errorf("unlocking sound! [%s]", audioErrorString(r));
    return written == WriteResult::Ok;
}

} // namespace Orvane
