#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AudioChannel.h"
#include "Platform/AudioSystem.h"

namespace Orvane {

class RecordableSoundEffectInstance;
class SoundEffectInstance;

// The engine's only door to sound. Loads the sound list (numbered groups of
// effects decoded into memory, and music tracks streamed when played), hands
// out instances of a group's sounds on the "SFX" channel group, loops one
// music track on the "MUSIC" group, keeps both volumes (linear 0..1), and
// records from the microphone. Game code names group numbers, never files.
// Failures print one line and leave the manager usable. Main thread only.
class SoundManager {
public:
    // The game's manager, made on first use, never destroyed; it plays
    // through the default playback device.
    static SoundManager* getInstancePtr();

    // A manager of its own (tests and tools choose AudioOutput::Manual and
    // render the mix themselves).
    explicit SoundManager(Platform::AudioOutput output = Platform::AudioOutput::Device);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Starts the audio system and reads basePath + "/" + listFile.
    void init(const std::string& basePath, const std::string& listFile);
    bool isInitialised() const { return mInitialised; }
    // Per-frame upkeep of the audio system; dt is not used.
    void update(float dt);

    // Loads path into the group (made when absent); returns the sound's index
    // in the group, or -1 when it does not load (no group is made then). A
    // file beyond the limits is refused before it is decoded whole.
    int addSound(int group, std::string path, bool loop,
                 const Platform::AudioLimits& limits = Platform::AudioLimits());
    // Releases the group's sounds: instances of them fail cleanly from now on.
    void removeGroup(int group);
    int soundCountForGroup(int group) const;

    // New instances, owned by the caller; null before init or for a group
    // (or index) that does not exist.
    SoundEffectInstance* newSoundFromGroup(int group);
    SoundEffectInstance* newSoundSpecific(int group, int index);
    // A random sound of the group once, fire and forget (one-shot groups only:
    // a looping sound stops as soon as its instance goes).
    void playSoundFromGroup(int group, float volume);

    // Track index, -1 for a random one. Nothing while the player's own music plays.
    void playMusic(int index);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // True while a music channel is held, paused or not.
    bool isMusicPlaying() const { return !mMusicChannel.isNull(); }
    bool systemMusicIsPlaying();

    // Stored clamped to 0..1 and applied to the channel group when it exists.
    void setSoundVolume(float v);
    void setMusicVolume(float v);
    float getSoundVolume() const { return mSoundVolume; }
    float getMusicVolume() const { return mMusicVolume; }
    void pushVolumeSettings();

    // Sound is not positioned: these do nothing.
    void setListenerPosition(float x, float y, float z);
    void setListenerDistances(float nearDistance, float farDistance);

    // Microphone (the default capture device). The instance argument of the
    // stop and query operations is not used.
    RecordableSoundEffectInstance* createRecordableSound(int seconds, int rate);
    // A recordable sound of seconds x rate samples holding the start of a
    // sound file, converted to mono at `rate`; a shorter file leaves silence.
    // Only that start is decoded, however long the file.
    RecordableSoundEffectInstance* createRecordableSoundWithWAV(int seconds, const std::string& path, int rate);
    void startRecording(RecordableSoundEffectInstance* instance, bool loop);
    void stopRecording(RecordableSoundEffectInstance* instance);
    bool isRecording(RecordableSoundEffectInstance* instance);
    // Samples recorded so far; those below it are final.
    unsigned int getRecordPosition();

    const std::vector<std::string>& getMusicTracks() const { return mMusicTracks; }
    // Null before init.
    Platform::AudioSystem* getAudioSystem() { return mSystem.get(); }
    Platform::AudioChannelGroup* getEffectsGroup() const { return mSfxGroup; }
    Platform::AudioChannelGroup* getMusicGroup() const { return mMusicGroup; }

    // The folder every sound and track file name is relative to.
    static std::string mBasePath;

private:
    void _readSoundList(const std::string& path);
    void _shutdown();

    std::map<std::uint32_t, std::vector<std::shared_ptr<Platform::AudioSound>>> mSoundGroups;
    std::vector<std::string> mMusicTracks;
    bool mInitialised = false;
    float mSoundVolume = 1.0f;
    float mMusicVolume = 0.3f;
    std::unique_ptr<Platform::AudioSystem> mSystem;
    Platform::AudioChannelGroup* mSfxGroup = nullptr;
    Platform::AudioChannelGroup* mMusicGroup = nullptr;
    std::shared_ptr<Platform::AudioSound> mMusicStream;
    Platform::AudioChannel mMusicChannel;
    Platform::AudioOutput mOutput;

    static SoundManager* sInstance;
};

} // namespace Orvane
