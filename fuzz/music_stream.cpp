// Streamed music: the decoder reads a sound file (the game's own, or one a
// pack brought) a little at a time into its ring. Any bytes must decode or
// be refused; a decoder that opened must give samples, loop and restart.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "Platform/AudioStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    const std::string path = FuzzSupport::writeInput(data, size, "music.wav");
    std::unique_ptr<Platform::AudioStreamDecoder> decoder;
    Platform::AudioStreamDecoder::open(path, true, decoder);
    if (decoder == nullptr) return 0;
    std::int16_t sample = 0;
    for (int round = 0; round < 4; ++round) {
        decoder->topUp();
        for (int i = 0; i < 4096 && decoder->pop(sample); ++i) {
        }
        if (round == 2) decoder->restart();
    }
    return 0;
}
