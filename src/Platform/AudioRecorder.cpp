/*
 * Copies captured samples straight into the sample vector of a sound, on the capture thread, while
 * the owner polls the position. start() points the recorder at the sound and opens the backend,
 * which hands each block through _sink() to _capture(); stop() undoes both. The buffer fields are
 * not atomic, so they change only while the device is closed.
 */
#include "Platform/AudioRecorder.h"

#include <utility>

#include "Platform/AudioSound.h"
#include "Platform/SdlAudioCapture.h"

namespace Platform {

AudioRecorder::~AudioRecorder()
{
    stop();
}

void AudioRecorder::setBackend(std::shared_ptr<AudioCaptureBackend> backend)
{
    stop();
    mBackend = std::move(backend);
}

AudioResult AudioRecorder::start(AudioSound& sound, bool loop)
{
    if (sound.isReleased()) return AudioResult::InvalidHandle;
    if (sound.isStream() || sound.mPcm.channels != 1) return AudioResult::Unsupported;
    if (sound.mPcm.samples.empty() || sound.mPcm.frequency <= 0) return AudioResult::InvalidParam;
    stop();
    if (!mBackend) mBackend = std::make_shared<SdlAudioCapture>();

    // The whole state is set before open(), since blocks may arrive as soon as the device runs.
    mTarget = &sound;
    mBuffer = sound.mPcm.samples.data();
    mCapacity = static_cast<unsigned>(sound.mPcm.samples.size());
    mLoop = loop;
    mPosition.store(0, std::memory_order_release);
    mFull.store(false, std::memory_order_release);

    mOpen = mBackend->open(sound.mPcm.frequency, &AudioRecorder::_sink, this);
    if (!mOpen) {
        mTarget = nullptr;
        mBuffer = nullptr;
        mCapacity = 0;
        return AudioResult::RecordDevice;
    }
    return AudioResult::Ok;
}

void AudioRecorder::stop()
{
    // Closing comes first because the capture thread may write through mBuffer until close()
    // returns.
    if (mOpen) mBackend->close();
    mOpen = false;
    mTarget = nullptr;
    mBuffer = nullptr;
    mCapacity = 0;
}

bool AudioRecorder::isRecording() const
{
    return mOpen && !mFull.load(std::memory_order_acquire);
}

void AudioRecorder::closeIfFull()
{
    if (mOpen && mFull.load(std::memory_order_acquire)) stop();
}

void AudioRecorder::_sink(void* self, const std::int16_t* samples, unsigned count)
{
    static_cast<AudioRecorder*>(self)->_capture(samples, count);
}

void AudioRecorder::_capture(const std::int16_t* samples, unsigned count)
{
    if (mFull.load(std::memory_order_relaxed) || mBuffer == nullptr) return;
    unsigned pos = mPosition.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        mBuffer[pos++] = samples[i];
        if (pos == mCapacity) {
            if (!mLoop) {
                mPosition.store(pos, std::memory_order_release);
                // Raised after the position, so a reader that sees the flag also sees the final
                // position.
                mFull.store(true, std::memory_order_release);
                return;
            }
            // With room for 4 samples, a block of 6 starting at 0 overwrites the first two and
            // leaves the position at 2.
            pos = 0;
        }
    }
    mPosition.store(pos, std::memory_order_release);
}

} // namespace Platform
