#include "Platform/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

namespace {

// A file's bytes in memory, read through libsndfile's virtual file.
struct MemoryFile {
    const std::string& bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? size : 0;
    if (offset < -base || offset > size - base) return -1;
    file->at = base + offset;
    return file->at;
}

sf_count_t memoryRead(void* buffer, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t left = static_cast<sf_count_t>(file->bytes.size()) - file->at;
    const sf_count_t n = count < left ? count : left;
    if (n <= 0) return 0;
    std::memcpy(buffer, file->bytes.data() + file->at, static_cast<std::size_t>(n));
    file->at += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->at;
}

// The most frames a decode under the limits keeps, at the file's rate.
std::uint64_t frameCap(const AudioLimits& limits, int frequency)
{
    const std::uint64_t cap = AudioFile::MaxFrames;
    if (limits.maxSeconds == 0) return cap;
    return std::min(cap, static_cast<std::uint64_t>(limits.maxSeconds) * static_cast<std::uint64_t>(frequency));
}

// Reads the opened file whole, within the limits, and closes it.
AudioResult readOpened(SNDFILE* file, const SF_INFO& info, AudioPcm& pcm, const std::atomic<bool>* cancel,
                       const AudioLimits& limits)
{
    if (file == nullptr) return AudioResult::FileBad;
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        return AudioResult::FileBad;
    }
    const std::uint64_t cap = frameCap(limits, info.samplerate);
    // Refused from the header when it says enough; SF_COUNT_MAX is a length
    // the file does not know.
    const bool longer = info.frames != SF_COUNT_MAX && static_cast<std::uint64_t>(info.frames) > cap;
    if (info.channels > std::min(limits.maxChannels, 8) ||
        (limits.maxFrequency > 0 && info.samplerate > limits.maxFrequency) || (longer && !limits.keepStart)) {
        sf_close(file);
        return AudioResult::TooLarge;
    }

    // Read in blocks until the library reports the end, so a header that
    // promises more data than the file holds costs nothing; one that promises
    // less is caught at the cap.
    AudioPcm out;
    out.channels = info.channels;
    out.frequency = info.samplerate;
    const sf_count_t blockFrames = 4096;
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames * info.channels));
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            sf_close(file);
            return AudioResult::Cancelled;
        }
        const std::uint64_t have = out.samples.size() / static_cast<std::size_t>(info.channels);
        // One frame past the cap tells a longer sound from one that just fits.
        const std::uint64_t wanted = std::min<std::uint64_t>(blockFrames, cap - have + (limits.keepStart ? 0 : 1));
        if (wanted == 0) break;
        const sf_count_t got = sf_readf_short(file, block.data(), static_cast<sf_count_t>(wanted));
        if (got <= 0) break;
        if (have + static_cast<std::uint64_t>(got) > cap) {
            sf_close(file);
            return AudioResult::TooLarge;
        }
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    sf_close(file);
    pcm = std::move(out);
    return AudioResult::Ok;
}

} // namespace

AudioResult AudioFile::read(const std::string& path, AudioPcm& pcm, const AudioLimits& limits)
{
    if (!Orvane::FileHelper::fileExists(path)) return AudioResult::FileNotFound;
    // Opened through FileHelper, so that a FIFO or device in the file's place
    // is refused instead of waited on; the library closes the descriptor.
    const int fd = Orvane::FileHelper::openRegularFile(path);
    if (fd < 0) return AudioResult::FileBad;
    struct stat st {};
    if (limits.maxFileBytes > 0 &&
        (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > limits.maxFileBytes)) {
        ::close(fd);
        return AudioResult::TooLarge;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    return readOpened(file, info, pcm, nullptr, limits);
}

AudioResult AudioFile::decode(const std::string& bytes, AudioPcm& pcm, const std::atomic<bool>* cancel,
                              const AudioLimits& limits)
{
    if (limits.maxFileBytes > 0 && bytes.size() > limits.maxFileBytes) return AudioResult::TooLarge;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile memory{bytes};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    return readOpened(file, info, pcm, cancel, limits);
}

void AudioFile::mixToMono(AudioPcm& pcm)
{
    if (pcm.channels <= 1) return;
    const unsigned frames = pcm.frames();
    std::vector<std::int16_t> mono(frames);
    for (unsigned f = 0; f < frames; ++f) {
        long sum = 0;
        for (int c = 0; c < pcm.channels; ++c) sum += pcm.samples[static_cast<std::size_t>(f) * pcm.channels + c];
        mono[f] = static_cast<std::int16_t>(sum / pcm.channels);
    }
    pcm.samples = std::move(mono);
    pcm.channels = 1;
}

void AudioFile::resample(AudioPcm& pcm, int frequency)
{
    if (frequency <= 0 || frequency == pcm.frequency || pcm.frequency <= 0) return;
    const unsigned frames = pcm.frames();
    const double ratio = static_cast<double>(pcm.frequency) / frequency; // source frames per output frame
    const auto outFrames = static_cast<unsigned>(std::floor(frames / ratio));
    const int ch = pcm.channels;
    std::vector<std::int16_t> out(static_cast<std::size_t>(outFrames) * ch);
    for (unsigned f = 0; f < outFrames; ++f) {
        const double at = f * ratio;
        const auto i = static_cast<unsigned>(at);
        const double frac = at - i;
        const unsigned j = i + 1 < frames ? i + 1 : i;
        for (int c = 0; c < ch; ++c) {
            const double a = pcm.samples[static_cast<std::size_t>(i) * ch + c];
            const double b = pcm.samples[static_cast<std::size_t>(j) * ch + c];
            out[static_cast<std::size_t>(f) * ch + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * frac));
        }
    }
    pcm.samples = std::move(out);
    pcm.frequency = frequency;
}

} // namespace Platform
