#pragma once

// Small helpers for the audio tests: WAV files written byte by byte (so the
// decoder under test is checked against an independent writer), temporary
// folders, and the output of outside tools.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/ScopedEnv.h"
#include "support/ShellCommand.h"

namespace AudioTest {

inline void putU16(std::string& b, unsigned v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

inline void putU32(std::string& b, std::uint32_t v)
{
    putU16(b, v & 0xFFFF);
    putU16(b, v >> 16);
}

// Integer PCM WAV. Samples are interleaved: signed values for 16 bits,
// unsigned 0..255 for 8 bits. declaredDataBytes overrides the data chunk's
// size field (to make a header that promises more than the file holds).
inline void writeWav(const std::string& path, int rate, int channels, int bits, const std::vector<int>& samples,
                     long declaredDataBytes = -1)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * (bits / 8));
    const std::uint32_t declared = declaredDataBytes >= 0 ? static_cast<std::uint32_t>(declaredDataBytes) : dataBytes;
    std::string b = "RIFF";
    putU32(b, declared + 36);
    b += "WAVEfmt ";
    putU32(b, 16);
    putU16(b, 1);
    putU16(b, channels);
    putU32(b, rate);
    putU32(b, rate * channels * bits / 8);
    putU16(b, channels * bits / 8);
    putU16(b, bits);
    b += "data";
    putU32(b, declared);
    for (int s : samples) {
        if (bits == 8) {
            b += static_cast<char>(s & 0xFF);
        } else {
            putU16(b, static_cast<unsigned>(s) & 0xFFFF);
        }
    }
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

// Mono 16-bit samples v(i) = f(i) for i < n.
template <class F>
std::vector<int> makeSamples(int n, F f)
{
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = f(i);
    return v;
}

// Silence of `frames` frames made by sox (no dither), in the format of the
// path's extension: FLAC packs a long silence into a few bytes a block, so a
// small file decodes to far more than it weighs. Streamed, it is written
// through a pipe, so that its header cannot say how long it is. False when
// sox made nothing.
inline bool writeSilence(const std::string& path, int rate, int channels, long frames, bool streamed = false)
{
    const std::string format = "-r " + std::to_string(rate) + " -c " + std::to_string(channels);
    const std::string sox = "sox -D " + format + " -n " + format + " -b 16 ";
    const std::string trim = " trim 0 " + std::to_string(frames) + "s";
    const std::string type = path.substr(path.rfind('.') + 1);
    const std::string command = streamed ? sox + "-t " + type + " -" + trim + " | cat > '" + path + "'"
                                         : sox + "'" + path + "'" + trim;
    std::string out;
    TestSupport::ShellCommand::run(command + " 2>&1", out);
    std::error_code ec;
    return std::filesystem::file_size(path, ec) > 0 && !ec;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "plonko-audio-XXXXXX").string();
        if (mkdtemp(templ.data()) != nullptr) mPath = templ;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Standard output of a shell command.
inline std::string runCommand(const std::string& command)
{
    return TestSupport::ShellCommand::output(command);
}

using TestSupport::ScopedEnv;

// Points SDL's audio at its disk driver: capture reads the raw samples of
// `input` (signed 16-bit, native order) as fast as it can, playback writes to
// a file in `folder`.
class DiskAudio {
public:
    DiskAudio(const std::string& input, const std::string& folder)
        : mDriver("SDL_AUDIODRIVER", "disk"), mIn("SDL_DISKAUDIOFILEIN", input),
          mOut("SDL_DISKAUDIOFILE", folder + "/playback.raw"), mDelay("SDL_DISKAUDIODELAY", "0")
    {
    }

private:
    ScopedEnv mDriver, mIn, mOut, mDelay;
};

inline void writeRaw16(const std::string& path, const std::vector<int>& samples)
{
    std::vector<std::int16_t> raw(samples.begin(), samples.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 2));
}

} // namespace AudioTest
