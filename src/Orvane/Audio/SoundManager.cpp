/*
 * Connects groups of sounds held in memory, one streamed music track and microphone recording to a
 * single Platform::AudioSystem. init drops the previous state, opens the device, makes the two
 * channel groups and then reads the XML list; mInitialised turns true at the end of that reading,
 * and newSoundFromGroup and newSoundSpecific return null before it. Effects go from mSoundGroups
 * into instances that the caller owns, while the music stream and its channel stay in the manager.
 * _shutdown lets go of sounds, stream and group pointers before it resets the system they came
 * from.
 */
#include "Orvane/Audio/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/Audio/RecordableSoundEffectInstance.h"
#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

using Platform::AudioResult;
using Platform::audioErrorString;

// Static, so all managers share it: init overwrites it, and playMusic joins it to the track name
// at the moment of playing.
std::string SoundManager::mBasePath;
SoundManager* SoundManager::sInstance = nullptr;

namespace {

constexpr int Channels = 64;

float clampVolume(float v)
{
    // NaN compares false with both limits and would be returned unchanged, so it has its own test
    // and becomes 0 like a negative value. 1.5 gives 1 and 0.4 stays 0.4.
    if (std::isnan(v) || v < 0.0f) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

SoundManager* SoundManager::getInstancePtr()
{
    if (sInstance == nullptr) sInstance = new SoundManager();
    return sInstance;
}

SoundManager::SoundManager(Platform::AudioOutput output) : mOutput(output) {}

SoundManager::~SoundManager()
{
    _shutdown();
}

// Runs from both init and the destructor, also when nothing was started, so each step accepts null
// or empty state. Music stops first, while the system behind its channel still exists. Both
// volumes are left alone and survive a second init.
void SoundManager::_shutdown()
{
    stopMusic();
    for (auto& group : mSoundGroups) {
        for (auto& sound : group.second) sound->release();
    }
    mSoundGroups.clear();
    mMusicTracks.clear();
    mSfxGroup = nullptr;
    mMusicGroup = nullptr;
    mSystem.reset();
    mInitialised = false;
}

// Each early return leaves mInitialised false, so the effect factories keep returning null. When
// the device does not open, the group pointers stay null too, and the volume setters then only
// store their values. The list is read last because addSound needs a running system.
void SoundManager::init(const std::string& basePath, const std::string& listFile)
{
    _shutdown(); // a second start begins from nothing
    mBasePath = basePath;
    mSystem = std::make_unique<Platform::AudioSystem>();

    AudioResult r = mSystem->init(Channels, mOutput);
    if (r != AudioResult::Ok) {
        // One warning, then the game plays on without sound.
        const std::string& why = mSystem->getDeviceError();
        Log::warningf("no sound: the SDL audio device did not open [%s]",
                      why.empty() ? audioErrorString(r) : why.c_str());
        return;
    }
    Platform::AudioSoftwareFormat format;
    mSystem->getSoftwareFormat(format);
    Log::infof("sampleRate[%d]  format[%d]  outChannels[%d] inputChannels[%d] resampleMethod[%d] bits[%d]",
                format.sampleRate, static_cast<int>(format.format), format.outputChannels, format.inputChannels,
                format.resampleMethod, format.bits);

    r = mSystem->createChannelGroup("SFX", mSfxGroup);
    if (r != AudioResult::Ok) {
        Log::errorf("creating channel group for SFX! [%s]", audioErrorString(r));
        return;
    }
    r = mSystem->createChannelGroup("MUSIC", mMusicGroup);
    if (r != AudioResult::Ok) {
        Log::errorf("creating channel group for MUSIC! [%s]", audioErrorString(r));
        return;
    }
    _readSoundList(mBasePath + "/" + listFile);
}

// The tree has two levels: Group elements hold Sound elements, Music elements hold Track elements,
// and other elements are skipped. Two Group elements with the same id fill the same group, since
// addSound appends to whatever is there.
void SoundManager::_readSoundList(const std::string& path)
{
    const XMLDocument doc(path);
    xmlNode* root = doc.root();
    if (root == nullptr) {
        Log::errorf("no root element in XML file:%s", path.c_str());
        return;
    }
    if (!XMLDocument::isElement(root, "SoundList")) {
        Log::errorf("Xml file is not a valid SoundList file: %s", path.c_str());
        return;
    }
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (XMLDocument::isElement(node, "Group")) {
            const int id = XML::parseInt(node, "id");
            const bool loop = XML::parseBool(node, "loop");
            for (xmlNode* sound = node->children; sound != nullptr; sound = sound->next) {
                // The result is not checked: a sound that fails to load is logged by addSound and
                // takes no index. If the second of three files fails, the third gets index 1.
                if (XMLDocument::isElement(sound, "Sound")) addSound(id, mBasePath + "/" + XML::parseString(sound, "filename"), loop);
            }
        } else if (XMLDocument::isElement(node, "Music")) {
            for (xmlNode* track = node->children; track != nullptr; track = track->next) {
                // Tracks are kept by name alone, without the base path, and are not opened here;
                // playMusic builds the path and reports a file that does not load.
                if (XMLDocument::isElement(track, "Track")) mMusicTracks.push_back(XML::parseString(track, "filename"));
            }
        }
    }
    // Reached for a valid SoundList even when it is empty or some of its sounds failed; a missing
    // or wrong root returns earlier and leaves the flag false.
    mInitialised = true;
}

void SoundManager::update(float)
{
    if (mSystem) mSystem->update();
}

int SoundManager::addSound(int group, std::string path, bool loop, const Platform::AudioLimits& limits)
{
    std::shared_ptr<Platform::AudioSound> sound;
    Platform::AudioLoadOptions options;
    options.limits = limits;
    // A null system becomes NotInitialized, so that case shares the error path below with a file
    // that does not load.
    const AudioResult r = mSystem ? mSystem->createSound(path, Platform::AudioLoopOff, sound, options)
                                  : AudioResult::NotInitialized;
    if (r != AudioResult::Ok) {
        Log::errorf("loading sound {%s} -- [%s]", path.c_str(), audioErrorString(r));
        return -1;
    }
    sound->setMode(loop ? Platform::AudioLoopNormal : Platform::AudioLoopOff);
    // Looked up only after the load succeeded, because operator[] creates a missing group. Ids are
    // stored unsigned: -1 becomes 4294967295, and every lookup casts the same way, so negative ids
    // still match.
    auto& sounds = mSoundGroups[static_cast<std::uint32_t>(group)];
    sounds.push_back(std::move(sound));
    return static_cast<int>(sounds.size()) - 1;
}

void SoundManager::removeGroup(int group)
{
    auto it = mSoundGroups.find(static_cast<std::uint32_t>(group));
    if (it == mSoundGroups.end()) return;
    // Sounds are shared pointers, and erasing the group drops just the manager's reference. The
    // explicit release ends the sound even while an instance still holds it.
    for (auto& sound : it->second) sound->release();
    mSoundGroups.erase(it);
}

int SoundManager::soundCountForGroup(int group) const
{
    auto it = mSoundGroups.find(static_cast<std::uint32_t>(group));
    return it == mSoundGroups.end() ? 0 : static_cast<int>(it->second.size());
}

SoundEffectInstance* SoundManager::newSoundFromGroup(int group)
{
    if (!mInitialised) return nullptr;
    auto it = mSoundGroups.find(static_cast<std::uint32_t>(group));
    if (it == mSoundGroups.end() || it->second.empty()) return nullptr;
    // The empty check above keeps the divisor from being zero. With 3 sounds, a random value of 7
    // picks index 1.
    const std::size_t pick = static_cast<std::size_t>(std::rand()) % it->second.size();
    return new SoundEffectInstance(it->second[pick], mSfxGroup);
}

SoundEffectInstance* SoundManager::newSoundSpecific(int group, int index)
{
    if (!mInitialised) return nullptr;
    auto it = mSoundGroups.find(static_cast<std::uint32_t>(group));
    if (it == mSoundGroups.end()) return nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= it->second.size()) return nullptr;
    // The instance gets the shared sound itself, so several instances of one index use the same
    // decoded data, and each is routed through the effects group.
    return new SoundEffectInstance(it->second[static_cast<std::size_t>(index)], mSfxGroup);
}

void SoundManager::playSoundFromGroup(int group, float volume)
{
    if (!mInitialised) return;
    SoundEffectInstance* instance = newSoundFromGroup(group);
    if (instance == nullptr) return;
    instance->play(volume);
    delete instance;
}

// The player's own music is checked first, so in that case a track already held is left as it is.
// Past that check the old track is stopped before the index is looked at, which means a bad index
// ends in silence rather than in the old music.
void SoundManager::playMusic(int index)
{
    if (systemMusicIsPlaying()) return;
    if (!mMusicChannel.isNull()) stopMusic();
    if (mMusicTracks.empty()) return;
    const int count = static_cast<int>(mMusicTracks.size());
    // Only -1 asks for a random track; other negative values fall into the range check below. The
    // list is known not to be empty here, so the modulo has a divisor.
    if (index == -1) index = std::rand() % count;
    if (index < 0 || index >= count) {
        Log::errorf("no music track %d (there are %d)", index, count);
        return;
    }
    const std::string path = mBasePath + "/" + mMusicTracks[static_cast<std::size_t>(index)];
    Log::infof("music track: %s", path.c_str());
    const AudioResult r = mSystem ? mSystem->createStream(path, Platform::AudioLoopNormal, mMusicStream)
                                  : AudioResult::NotInitialized;
    if (r != AudioResult::Ok) {
        Log::errorf("loading streamed audio file {%s} - [%s]", path.c_str(), audioErrorString(r));
        mMusicStream.reset();
        return;
    }
    // mSystem is set here, since a null one gave NotInitialized and returned above. The stream is
    // kept in a member so that stopMusic can release it later.
    mSystem->playSound(mMusicStream, mMusicGroup, false, mMusicChannel);
}

// The channel stops before the stream it reads is released. Both members are then emptied, which
// makes a second call do nothing and turns isMusicPlaying false.
void SoundManager::stopMusic()
{
    if (!mMusicChannel.isNull()) mMusicChannel.stop();
    if (mMusicStream) mMusicStream->release();
    mMusicChannel = Platform::AudioChannel();
    mMusicStream.reset();
}

void SoundManager::pauseMusic()
{
    if (!mMusicChannel.isNull()) mMusicChannel.setPaused(true);
}

void SoundManager::resumeMusic()
{
    if (!mMusicChannel.isNull()) mMusicChannel.setPaused(false);
}

// The query is static and needs no mSystem, so it also works before init. A failed query counts as
// no other music, which lets playMusic go on.
bool SoundManager::systemMusicIsPlaying()
{
    bool playing = false;
    const AudioResult r = Platform::AudioSystem::otherAudioIsPlaying(playing);
    if (r != AudioResult::Ok) {
        Log::errorf("checking for system music: [%s]", audioErrorString(r));
        return false;
    }
    return playing;
}

// The clamped value is stored even without a channel group, so a volume chosen before init is not
// lost; pushVolumeSettings can apply it once the group exists.
void SoundManager::setSoundVolume(float v)
{
    mSoundVolume = clampVolume(v);
    if (mSfxGroup != nullptr) mSfxGroup->setVolume(mSoundVolume);
}

void SoundManager::setMusicVolume(float v)
{
    mMusicVolume = clampVolume(v);
    if (mMusicGroup != nullptr) mMusicGroup->setVolume(mMusicVolume);
}

// init does not set the volumes on the groups it creates. This hands over the stored pair, and it
// skips a group that is still null.
void SoundManager::pushVolumeSettings()
{
    if (mSfxGroup != nullptr) mSfxGroup->setVolume(mSoundVolume);
    if (mMusicGroup != nullptr) mMusicGroup->setVolume(mMusicVolume);
}

void SoundManager::setListenerPosition(float, float, float) {}

void SoundManager::setListenerDistances(float, float) {}

RecordableSoundEffectInstance* SoundManager::createRecordableSound(int seconds, int rate)
{
    std::shared_ptr<Platform::AudioSound> sound;
    AudioResult r = AudioResult::NotInitialized;
    if (mSystem) {
        // Multiplied in 64 bits because an int product could overflow: 50000 seconds at 48000 is
        // 2400000000, above the limit of 2147483647, and is refused as InvalidParam. 10 seconds at
        // 44100 gives 441000 samples.
        const long long samples = static_cast<long long>(seconds) * rate;
        r = seconds > 0 && rate > 0 && samples <= 0x7FFFFFFF
                ? mSystem->createUserSound(static_cast<unsigned>(samples), rate, sound)
                : AudioResult::InvalidParam;
    }
    if (r != AudioResult::Ok) {
        Log::errorf("creating recordable sound! [%s]", audioErrorString(r));
        return nullptr;
    }
    return new RecordableSoundEffectInstance(std::move(sound), mSfxGroup, seconds);
}

// Loads the file into a temporary sound, creates the recordable one, then copies samples from the
// first to the second. The temporary is released on each path after a successful load; the
// returned instance belongs to the caller.
RecordableSoundEffectInstance* SoundManager::createRecordableSoundWithWAV(int seconds, const std::string& path, int rate)
{
    // Recordings are mono at `rate`: a file of another layout is converted on
    // load rather than copied byte for byte. Only the part that is kept is
    // decoded (a length of none fails below).
    std::shared_ptr<Platform::AudioSound> file;
    Platform::AudioLoadOptions options;
    options.channels = 1;
    options.frequency = rate > 0 ? rate : 0;
    options.limits.maxFrequency = Platform::AudioSystem::MaxSampleRate;
    // At least one second is allowed so that a length of zero or less still gets past loading;
    // createRecordableSound then refuses it and the file is released.
    options.limits.maxSeconds = static_cast<unsigned>(std::max(seconds, 1));
    options.limits.keepStart = true;
    const AudioResult r = mSystem ? mSystem->createSound(path, Platform::AudioLoopOff, file, options)
                                  : AudioResult::NotInitialized;
    if (r != AudioResult::Ok) {
        Log::errorf("loading sound {%s} -- [%s]", path.c_str(), audioErrorString(r));
        return nullptr;
    }
    unsigned fileSamples = 0;
    file->getLength(fileSamples);

    RecordableSoundEffectInstance* instance = createRecordableSound(seconds, rate);
    if (instance == nullptr) {
        file->release();
        return nullptr;
    }
    const std::shared_ptr<Platform::AudioSound>& target = instance->getSound();
    unsigned capacity = 0;
    target->getLength(capacity);
    // Counts bytes, two for each mono sample, and stops at the shorter sound: 22050 file samples
    // against room for 44100 give 44100 bytes. Capacity is at most 2147483647 samples, so the
    // doubled value still fits in 32 bits.
    const unsigned n = 2 * (fileSamples < capacity ? fileSamples : capacity);

    unsigned char* from = nullptr;
    unsigned char* to = nullptr;
    unsigned fromBytes = 0;
    unsigned toBytes = 0;
    // The target is locked only while the file is locked, and unlocking runs in reverse order. If
    // either lock fails nothing is copied, and the instance is still returned.
    if (n > 0 && file->lock(0, n, from, fromBytes) == AudioResult::Ok) {
        if (target->lock(0, n, to, toBytes) == AudioResult::Ok) {
            std::memcpy(to, from, fromBytes < toBytes ? fromBytes : toBytes);
            target->unlock(to, toBytes);
        }
        file->unlock(from, fromBytes);
    }
    file->release();
    return instance;
}

void SoundManager::startRecording(RecordableSoundEffectInstance* instance, bool loop)
{
    AudioResult r = AudioResult::NotInitialized;
    // A missing system is reported before a null instance, because the argument is looked at only
    // when there is a system to record with.
    if (mSystem) r = instance != nullptr ? mSystem->recordStart(instance->getSound(), loop) : AudioResult::InvalidParam;
    if (r != AudioResult::Ok) Log::errorf("could not start recording! [%s]", audioErrorString(r));
}

void SoundManager::stopRecording(RecordableSoundEffectInstance*)
{
    const AudioResult r = mSystem ? mSystem->recordStop() : AudioResult::NotInitialized;
    if (r != AudioResult::Ok) Log::errorf("could not stop recording! [%s]", audioErrorString(r));
}

// A failed query is logged and reads as not recording, so false alone does not tell the two cases
// apart.
bool SoundManager::isRecording(RecordableSoundEffectInstance*)
{
    bool recording = false;
    const AudioResult r = mSystem ? mSystem->isRecording(recording) : AudioResult::NotInitialized;
    if (r != AudioResult::Ok) {
        Log::errorf("could not retrieve recording state! [%s]", audioErrorString(r));
        return false;
    }
    return recording;
}

// Zero is returned both at the very start of a recording and when the query fails; only the log
// line separates them.
unsigned int SoundManager::getRecordPosition()
{
    unsigned position = 0;
    const AudioResult r = mSystem ? mSystem->getRecordPosition(position) : AudioResult::NotInitialized;
    if (r != AudioResult::Ok) {
        Log::errorf("getting record position [%s]", audioErrorString(r));
        return 0;
    }
    return position;
}

} // namespace Orvane
