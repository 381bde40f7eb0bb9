/*
 * Puts two kinds of sound behind one interface: with mStream set, length and frequency come from
 * the decoder, otherwise from the samples in mPcm. release() is the single end of life, run by a
 * user of the sound or else by the destructor, and the public calls that read either source check
 * mReleased first. _frames() and _sample() make no such check, so the mixer may use them only
 * while a voice still holds the sound.
 */
#include "Platform/AudioSound.h"

#include "Platform/AudioStreamDecoder.h"
#include "Platform/AudioSystem.h"

namespace Platform {

AudioSound::AudioSound(AudioSystem* system) : mSystem(system) {}

AudioSound::~AudioSound()
{
    if (!mReleased) release();
}

AudioResult AudioSound::release()
{
    if (mReleased) return AudioResult::InvalidHandle;
    // This comes first because mixer voices read mPcm or mStream and a running recording writes
    // into the samples; they have to let go before either is freed.
    if (mSystem != nullptr) mSystem->_forgetSound(this);
    mSystem = nullptr;
    mPcm = AudioPcm();
    mStream.reset();
    mReleased = true;
    return AudioResult::Ok;
}

AudioResult AudioSound::getSystemObject(AudioSystem*& system) const
{
    system = mSystem;
    return mSystem != nullptr ? AudioResult::Ok : AudioResult::InvalidHandle;
}

AudioResult AudioSound::getFormat(AudioSampleFormat& format, int& channels, int& bits) const
{
    if (mReleased) return AudioResult::InvalidHandle;
    format = AudioSampleFormat::PCM16;
    channels = mStream ? 1 : mPcm.channels;
    bits = 16;
    return AudioResult::Ok;
}

AudioResult AudioSound::getLength(unsigned& frames) const
{
    if (mReleased) return AudioResult::InvalidHandle;
    frames = _frames();
    return AudioResult::Ok;
}

AudioResult AudioSound::getDefaultFrequency(float& frequency) const
{
    if (mReleased) return AudioResult::InvalidHandle;
    frequency = static_cast<float>(mStream ? mStream->getFrequency() : mPcm.frequency);
    return AudioResult::Ok;
}

AudioResult AudioSound::getMode(unsigned& mode) const
{
    if (mReleased) return AudioResult::InvalidHandle;
    mode = mMode;
    return AudioResult::Ok;
}

AudioResult AudioSound::setMode(unsigned mode)
{
    if (mReleased) return AudioResult::InvalidHandle;
    // AudioLoopOff wins when both flags are given, and a mode of 0 also means off, so mMode ends
    // up with exactly one flag.
    const bool loop = (mode & AudioLoopNormal) != 0 && (mode & AudioLoopOff) == 0;
    mMode = loop ? AudioLoopNormal : AudioLoopOff;
    if (mStream) mStream->setLoop(loop);
    return AudioResult::Ok;
}

AudioResult AudioSound::lock(unsigned offsetBytes, unsigned lengthBytes, unsigned char*& data, unsigned& lockedBytes)
{
    data = nullptr;
    lockedBytes = 0;
    if (mReleased) return AudioResult::InvalidHandle;
    if (mStream) return AudioResult::Unsupported;
    const std::size_t size = mPcm.samples.size() * sizeof(std::int16_t);
    // An offset equal to the size passes and locks 0 bytes. With 100 samples (200 bytes), offset
    // 150 and length 100 give 50 bytes.
    if (offsetBytes > size) return AudioResult::InvalidParam;
    const std::size_t available = size - offsetBytes;
    lockedBytes = static_cast<unsigned>(lengthBytes < available ? lengthBytes : available);
    data = reinterpret_cast<unsigned char*>(mPcm.samples.data()) + offsetBytes;
    ++mLocks;
    return AudioResult::Ok;
}

AudioResult AudioSound::unlock(unsigned char* data, unsigned lockedBytes)
{
    (void)lockedBytes;
    if (mReleased) return AudioResult::InvalidHandle;
    (void)data;
    // Locks are only counted, so the arguments play no part; an unlock without a matching lock is
    // refused.
    if (mLocks == 0) return AudioResult::InvalidParam;
    --mLocks;
    return AudioResult::Ok;
}

unsigned AudioSound::_frames() const
{
    if (mStream) return mStream->getFrames();
    return mPcm.frames();
}

float AudioSound::_sample(unsigned i) const
{
    if (mPcm.channels == 1) return mPcm.samples[i];
    const std::size_t base = static_cast<std::size_t>(i) * mPcm.channels;
    float sum = 0.0f;
    for (int c = 0; c < mPcm.channels; ++c) sum += mPcm.samples[base + c];
    // A stereo frame of 1000 and -500 gives 250.
    return sum / static_cast<float>(mPcm.channels);
}

} // namespace Platform
