#pragma once

#include <string>
#include <vector>

#include "Orvane/Audio/SoundManager.h"

namespace PlonkoTest {

// A sound manager that renders nowhere, installed as the game's
// (GameSettings::setSoundManager) for its lifetime. Each of its groups holds
// one sound of a constant sample value of its own, so one rendered sample
// tells which group played and at what volume, independently of the code
// that asked for it.
class SoundRecorder {
public:
    struct Played {
        int group;    // -1 when the sample matches no single group
        float volume; // the sample / the group's value
    };

    // Writes the sounds and a sound list into folder and starts the manager
    // with groups 0 .. groupCount - 1; the looping ones loop as the game's
    // own loops do (a paused loop falls silent, a running one is heard at
    // every take).
    SoundRecorder(const std::string& folder, int groupCount = 4, const std::vector<int>& looping = {});
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // What has started since the last call (nothing, or one sound), then lets
    // every voice run out.
    std::vector<Played> take();

    // Groups 16 and up sit between the first ones (1700, 3700, ...) so that
    // every value stays a 16-bit sample and no two groups are mistaken at
    // volume 1.0 or 0.8.
    static int valueOfGroup(int group) { return group < 16 ? 1000 + 2000 * group : 1700 + 2000 * (group - 16); }

    Orvane::SoundManager& manager() { return mManager; }

private:
    Orvane::SoundManager mManager{Platform::AudioOutput::Manual};
    int mGroupCount;
};

} // namespace PlonkoTest
