// Sound files (the player's recordings, sound packs): decoded whole, mixed and
// resampled; decoded within limits (as a custom sound is) and only for their
// start (as a suspended recording is).
#include "FuzzSupport.h"
#include "Platform/AudioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    const std::string path = FuzzSupport::writeInput(data, size, "in.wav");
    Platform::AudioPcm pcm;
    if (Platform::AudioFile::read(path, pcm) == Platform::AudioResult::Ok) {
        Platform::AudioFile::mixToMono(pcm);
        Platform::AudioFile::resample(pcm, 22050);
    }
    Platform::AudioLimits limits;
    limits.maxChannels = 2;
    limits.maxFrequency = 48000;
    limits.maxSeconds = 10;
    Platform::AudioFile::read(path, pcm, limits);
    limits.maxSeconds = 1;
    limits.keepStart = true;
    Platform::AudioFile::read(path, pcm, limits);
    return 0;
}
