#include "Platform/AudioFile.h"

#include <cmath>
#include <cstdint>

#include <sndfile.h>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

AudioResult AudioFile::read(const std::string& path, AudioPcm& pcm)
{
    if (!Orvane::FileHelper::fileExists(path)) return AudioResult::FileNotFound;
    // Opened through FileHelper, so that a FIFO or device in the file's place
    // is refused instead of waited on; the library closes the descriptor.
    const int fd = Orvane::FileHelper::openRegularFile(path);
    if (fd < 0) return AudioResult::FileBad;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) return AudioResult::FileBad;
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1) {
        sf_close(file);
        return AudioResult::FileBad;
    }

    // Read in blocks until the library reports the end, so a header that
    // promises more data than the file holds costs nothing.
    AudioPcm out;
    out.channels = info.channels;
    out.frequency = info.samplerate;
    const sf_count_t blockFrames = 4096;
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_short(file, block.data(), blockFrames);
        if (got <= 0) break;
        if (out.samples.size() / info.channels + static_cast<std::size_t>(got) > MaxFrames) {
            sf_close(file);
            return AudioResult::OutOfMemory;
        }
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    sf_close(file);
    pcm = std::move(out);
    return AudioResult::Ok;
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
