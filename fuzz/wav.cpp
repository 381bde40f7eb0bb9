// Sound files (the player's recordings, sound packs), decoded, mixed and resampled.
#include "FuzzSupport.h"
#include "Platform/AudioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    Platform::AudioPcm pcm;
    if (Platform::AudioFile::read(FuzzSupport::writeInput(data, size, "in.wav"), pcm) == Platform::AudioResult::Ok) {
        Platform::AudioFile::mixToMono(pcm);
        Platform::AudioFile::resample(pcm, 22050);
    }
    return 0;
}
