/*
 * Reads a sound file through libsndfile, averages its channels to mono and hands the samples to
 * another thread through a ring. open fills the ring before it gives the decoder out; after that
 * topUp advances mWrite and pop advances mRead. Both counters run on without being wrapped to the
 * ring, so their difference is the fill level. A release store of one pairs with an acquire load
 * of the other, so a sample is in place before it is counted.
 */
#include "Platform/AudioStreamDecoder.h"

#include <sndfile.h>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

namespace {
SNDFILE* sndfile(void* p) { return static_cast<SNDFILE*>(p); }
}

AudioResult AudioStreamDecoder::open(const std::string& path, bool loop, std::unique_ptr<AudioStreamDecoder>& decoder)
{
    if (!Orvane::FileHelper::fileExists(path)) return AudioResult::FileNotFound;
    // Opened through FileHelper, so that a FIFO or device in the file's place
    // is refused instead of waited on; the library closes the descriptor.
    const int fd = Orvane::FileHelper::openRegularFile(path);
    if (fd < 0) return AudioResult::FileBad;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) return AudioResult::FileBad;
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1 || info.frames < 1) {
        sf_close(file);
        return AudioResult::FileBad;
    }
    // From here the destructor closes the file, so later exits need no sf_close.
    std::unique_ptr<AudioStreamDecoder> d(new AudioStreamDecoder());
    d->mFile = file;
    d->mChannels = info.channels;
    d->mFrequency = info.samplerate;
    d->mFrames = info.frames > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned>(info.frames);
    d->mLoop.store(loop);
    d->topUp();
    decoder = std::move(d);
    return AudioResult::Ok;
}

AudioStreamDecoder::~AudioStreamDecoder()
{
    if (mFile != nullptr) sf_close(sndfile(mFile));
}

void AudioStreamDecoder::topUp()
{
    const unsigned read = mRead.load(std::memory_order_acquire);
    unsigned write = mWrite.load(std::memory_order_relaxed);
    bool rewound = false;
    // Unsigned subtraction stays right when the counters overflow, since RingSize divides 2^32:
    // write 5 and read 0xFFFFFFFE give 7 samples held.
    while (write - read < RingSize) {
        if (mEndOfFile.load(std::memory_order_relaxed)) break;
        const unsigned space = RingSize - (write - read);
        const sf_count_t want = static_cast<sf_count_t>(space < 2048 ? space : 2048);
        mBlock.resize(static_cast<std::size_t>(want * mChannels));
        const sf_count_t got = sf_readf_short(sndfile(mFile), mBlock.data(), want);
        if (got <= 0) {
            // End of the file: loop back once per top-up (a file that yields
            // nothing after a rewind would otherwise spin), or stop.
            if (mLoop.load(std::memory_order_relaxed) && !rewound && sf_seek(sndfile(mFile), 0, SEEK_SET) == 0) {
                rewound = true;
                continue;
            }
            if (!mLoop.load(std::memory_order_relaxed)) mEndOfFile.store(true, std::memory_order_release);
            break;
        }
        rewound = false;
        for (sf_count_t f = 0; f < got; ++f) {
            long sum = 0;
            for (int c = 0; c < mChannels; ++c) sum += mBlock[static_cast<std::size_t>(f * mChannels + c)];
            // The division truncates toward zero: a stereo frame of 100 and -301 sums to -201 and
            // gives -100.
            mRing[write % RingSize] = static_cast<std::int16_t>(sum / mChannels);
            ++write;
        }
        mWrite.store(write, std::memory_order_release);
    }
}

// Resets both counters, including the one pop stores, then refills the ring from the first frame.
void AudioStreamDecoder::restart()
{
    sf_seek(sndfile(mFile), 0, SEEK_SET);
    mEndOfFile.store(false);
    mRead.store(0);
    mWrite.store(0);
    topUp();
}

bool AudioStreamDecoder::pop(std::int16_t& sample)
{
    const unsigned read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire)) return false;
    sample = mRing[read % RingSize];
    mRead.store(read + 1, std::memory_order_release);
    return true;
}

bool AudioStreamDecoder::isFinished() const
{
    // The flag is tested first: once it is set no more samples are written, so equal counters then
    // mean drained, not merely waiting for topUp.
    return mEndOfFile.load(std::memory_order_acquire)
        && mRead.load(std::memory_order_relaxed) == mWrite.load(std::memory_order_acquire);
}

} // namespace Platform
