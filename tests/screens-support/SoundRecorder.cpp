/*
 * Finds out which sound group was started by giving each group a wave of one constant value and
 * rendering the mixer by hand. The constructor writes the waves and their list, starts the manager
 * on them and installs it in GameSettings; the destructor takes it out again. Between the two,
 * take() reads one sample to name the group, then renders on so that the next call starts from
 * silence.
 */
#include "SoundRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "Platform/AudioMixer.h"
#include "Platform/AudioTestFiles.h"
#include "Plonko/GameSettings.h"

namespace PlonkoTest {

namespace {
constexpr int kSoundFrames = 64;
}

SoundRecorder::SoundRecorder(const std::string& folder, int groupCount, const std::vector<int>& looping)
    : mGroupCount(groupCount)
{
    std::ofstream list(folder + "/recorder_sounds.xml");
    list << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundList>\n";
    for (int g = 0; g < groupCount; ++g) {
        const std::string name = "recorder" + std::to_string(g) + ".wav";
        AudioTest::writeWav(folder + "/" + name, 22050, 1, 16, std::vector<int>(kSoundFrames, valueOfGroup(g)));
        const bool loops = std::find(looping.begin(), looping.end(), g) != looping.end();
        list << "  <Group id=\"" << g << "\"" << (loops ? " loop=\"true\"" : "") << "><Sound filename=\"" << name
             << "\"/></Group>\n";
    }
    list << "</SoundList>\n";
    // Closed before init, so the manager reads a completely written list.
    list.close();
    mManager.init(folder, "recorder_sounds.xml");
    Plonko::GameSettings::setSoundManager(&mManager);
}

SoundRecorder::~SoundRecorder()
{
    Plonko::GameSettings::setSoundManager(nullptr);
}

std::vector<SoundRecorder::Played> SoundRecorder::take()
{
    std::vector<Played> played;
    Platform::AudioMixer* mixer = mManager.getAudioSystem() != nullptr ? mManager.getAudioSystem()->getMixer() : nullptr;
    if (mixer == nullptr) return played;
    std::int16_t first = 0;
    mixer->render(&first, 1);
    if (first != 0) {
        Played p{-1, 0.0f};
        for (int g = 0; g < mGroupCount && p.group < 0; ++g) {
            // A sample of 2400 is 2.4 times group 0's 1000, but 0.8 times group 1's 3000: group 1
            // at volume 0.8.
            const float volume = static_cast<float>(first) / static_cast<float>(valueOfGroup(g));
            // The volumes the game uses are 1.0 and 0.8; a match within a
            // percent names the group.
            for (float v : {1.0f, 0.8f}) {
                if (std::fabs(volume - v) < 0.01f) p = {g, v};
            }
        }
        // Without a match the volume field carries the raw sample, for the failure message.
        if (p.group < 0) p.volume = static_cast<float>(first);
        played.push_back(p);
    }
    // Eight times a sound's length, 512 samples, which ends every voice that does not loop.
    std::vector<std::int16_t> rest(kSoundFrames * 8);
    mixer->render(rest.data(), static_cast<int>(rest.size()));
    return played;
}

} // namespace PlonkoTest
