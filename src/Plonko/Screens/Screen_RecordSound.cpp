/*
 * Lets the player record, trim, preview and save replacements for one custom sound, one variation
 * at a time. Recordings, trims and the list of re-trimmed stored sounds are kept per variation
 * number, and _goVariation() loads the chosen one into the waveform and places the handles. Button
 * and handle events change this state, update() then pulls in microphone samples and ends playback
 * at the trim end, and draw() shows the result. Sound files are written by _saveSounds() after a
 * YES, or as side files by saveState(). mSoundIndex has to be set before enter(), because the
 * name, group and file tables are indexed with it.
 */
#include "Plonko/Screens/Screen_RecordSound.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "Orvane/Audio/RecordableSoundEffectInstance.h"
#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_Manipulator.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsMySoundsEvent.h"
#include "Plonko/QuivoConstant.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

// Bound for mSoundIndex. enter() and restoreState() check against it before the index reaches the
// QuivoConstant tables, which are read without a check of their own.
constexpr int kCustomSoundCount = 9;
// A recording of the player's own is never refused as a custom sound.
static_assert(Screen_RecordSound::kRecordSeconds <= GameSettings::MaxCustomSoundSeconds &&
                  Screen_RecordSound::kRecordRate <= GameSettings::MaxCustomSoundRate &&
                  GameSettings::MaxCustomSoundChannels >= 1,
              "the recorder's sounds fit the custom-sound limits");
// Bars: a sample swing of 50,000 fills the box.
constexpr float kFullSwing = 50000.0f;
const Orvane::Color kBoxColor(0, 0, 0, 128);
// Half transparent because draw() lays it over the finished waveform, whose bars have to show
// through.
const Orvane::Color kKeptColor(0, 97, 31, 128);

// Turns fractions of the screen into pixels: on a 1280 by 720 screen (0.25, 0.675) becomes (320,
// 486).
Vector2 recorderFraction(float x, float y)
{
    return Vector2(x * Orvane::ScreenCoord::sScreenSize.X, y * Orvane::ScreenCoord::sScreenSize.Y);
}

bool recorderOnTablet()
{
    return Orvane::PlatformManager::isTabletPlatform();
}

Orvane::SoundManager* recorderSounds()
{
    return GameSettings::getSoundManager();
}

// Copies up to count samples of a sound from offset into the waveform at the same index.
void copySamples(Orvane::SoundEffectInstance& sound, std::vector<std::int16_t>& waveform, unsigned int offset,
                 unsigned int count)
{
    // This test must come before the subtraction below, which is unsigned and would wrap to a huge
    // count if offset were past the end. It also covers a waveform emptied by exit().
    if (offset >= waveform.size()) return;
    // Cuts the count to the room left: with 66,150 samples, offset 66,000 and count 300, only 150
    // are copied.
    count = std::min<unsigned int>(count, static_cast<unsigned int>(waveform.size()) - offset);
    if (count == 0) return;
    // The buffer is passed as bytes, while offset and count are in samples. The waveform therefore
    // has to stay 16-bit, or the copy would no longer line up with its elements.
    sound.getData(offset, count, reinterpret_cast<unsigned char*>(waveform.data() + offset));
}

} // namespace

Screen_RecordSound::Screen_RecordSound() : PlonkoScreen(kScreenId) {}

// Frees the sounds even if exit() was not called before. A second exit() does no harm, since the
// first leaves null pointers and an empty map.
Screen_RecordSound::~Screen_RecordSound()
{
    exit();
}

// --- Geometry ---------------------------------------------------------------------

Vector2 Screen_RecordSound::boxLeft() const
{
    // Both layouts put the middle of the box at 0.6 of the screen height: (0.675 + 0.525) / 2 and
    // (0.65625 + 0.54375) / 2. draw() uses that 0.6 directly, so a change to these heights must
    // keep the middle or change draw() too.
    return recorderOnTablet() ? recorderFraction(0.3f, 0.65625f) : recorderFraction(0.25f, 0.675f);
}

Vector2 Screen_RecordSound::boxRight() const
{
    return recorderOnTablet() ? recorderFraction(0.7f, 0.54375f) : recorderFraction(0.75f, 0.525f);
}

Vector2 Screen_RecordSound::handleSize() const
{
    // The width is also the smallest distance the move methods leave between the handles. At 0.1
    // of the screen against a box of 0.5 that is a fifth of the box, or 0.6 seconds; on a tablet
    // 0.075 against 0.4 gives about 0.56 seconds.
    return recorderOnTablet() ? recorderFraction(0.075f, 0.12f) : recorderFraction(0.1f, 0.16f);
}

float Screen_RecordSound::handleCentreY() const
{
    return recorderFraction(0.75f, 0.5f).Y;
}

// Maps the full three seconds onto the box, however long the shown sound is. With the box from 250
// to 750, sample 22,050 lies a third of the way along, at about 416.7. sampleFromTrimPosition() is
// the inverse, apart from rounding.
float Screen_RecordSound::xPosForSample(unsigned int sample) const
{
    const float left = boxLeft().X;
    const float width = boxRight().X - left;
    return left + static_cast<float>(sample) / static_cast<float>(kRecordSamples) * width;
}

unsigned int Screen_RecordSound::sampleFromTrimPosition(float x) const
{
    const float left = boxLeft().X;
    const float width = boxRight().X - left;
    // The fraction of the box is scaled to samples and later cut to a whole number, so a position
    // turned into a sample and back may shift by a fraction of a pixel.
    const float sample = (x - left) / width * static_cast<float>(kRecordSamples);
    // The handles never leave the box; a position outside it is its nearest end.
    return static_cast<unsigned int>(std::clamp(sample, 0.0f, static_cast<float>(kRecordSamples)));
}

std::string Screen_RecordSound::soundFolder()
{
    return GameSettings::UserStoreBasePath + "/CustomSounds/";
}

std::string Screen_RecordSound::variationPath(int soundIndex, int variation)
{
    // The variation in the name counts from 0, although the label on screen counts from 1. The
    // sound index is not checked here.
    return soundFolder() + QuivoConstant::CustomSoundFilenames[soundIndex] + std::to_string(variation) + ".wav";
}

std::string Screen_RecordSound::restorePath(int variation)
{
    // The name carries the variation but not the sound, so a leftover file cannot be told apart
    // from one of another sound. For that reason saveState() removes stale ones and restoreState()
    // deletes those it finds.
    return soundFolder() + "restoreSnd" + std::to_string(variation) + ".wav";
}

int Screen_RecordSound::_variationCount() const
{
    // An index outside the table counts as one variation, so the table is not read out of bounds
    // before a sound has been chosen.
    if (mSoundIndex < 0 || mSoundIndex >= kCustomSoundCount) return 1;
    return QuivoConstant::CustomSoundVariationCount[mSoundIndex];
}

Orvane::RecordableSoundEffectInstance* Screen_RecordSound::_recording(int variation) const
{
    // Uses find() rather than the index operator, which would add a null entry that exit() and
    // saveState() would then walk over. The map keeps ownership of the returned sound.
    auto it = mRecordings.find(variation);
    return it != mRecordings.end() ? it->second : nullptr;
}

unsigned int Screen_RecordSound::_shownLength() const
{
    // The recording comes first, as in _play() and _saveSounds(), so the trim is measured on the
    // sound that is played and written. With neither sound the whole box counts as the length.
    Orvane::SoundEffectInstance* shown = _recording(mVariation);
    if (shown == nullptr) shown = mStoredSound;
    if (shown == nullptr) return kRecordSamples;
    // A sound from a pack may run longer than a recording: the box shows three seconds.
    return std::min(shown->getLength(), kRecordSamples);
}

Screen_RecordSound::Trim Screen_RecordSound::_clampTrim(Trim trim, unsigned int length)
{
    // Fits a trim to a sound of the given length. An end of 0 means the whole sound, and a start
    // at or past the end goes back to 0: {50000, 60000} on 40,000 samples first becomes {50000,
    // 40000}, then {0, 40000}. Start ends up below end unless the length is 0.
    trim.end = std::min(trim.end, length);
    if (trim.end == 0) trim.end = length;
    if (trim.start >= trim.end) trim.start = 0;
    return trim;
}

// --- Life cycle -------------------------------------------------------------------

void Screen_RecordSound::enter()
{
    if (mSoundIndex < 0 || mSoundIndex >= kCustomSoundCount) {
        Orvane::Log::errorf("The sound recorder has no sound to record (%d)", mSoundIndex);
        mSoundIndex = 0;
    }
    mPaperTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    // The widgets have to exist before the title is set and before _goVariation() below, which
    // fills the label and places the handles.
    _buildUI();
    if (auto* title = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_TITLE))) {
        title->clearText();
        title->addTextLine(Orvane::TextManager::getString(QuivoConstant::CustomSoundNames[mSoundIndex]));
    }
    // Sized before _goVariation(), because copySamples() writes only within the existing size.
    // mVariation is passed on as it stands, so a variation chosen or restored earlier is the one
    // shown.
    mWaveform.assign(kRecordSamples, 0);
    _goVariation(mVariation);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_AnalyticsMySoundsEvent(
        Message_AnalyticsMySoundsEvent::ET_RECORDED_SOUND, QuivoConstant::CustomizableSounds[mSoundIndex]));
}

void Screen_RecordSound::_buildUI()
{
    loadLayout("/Data/SN_RecordSound.xml", mWidgetMgr);
    const std::shared_ptr<Orvane::Texture> handle = loadTexture("Content/Textures/UI/soundtrimhandle.png");
    // Both handles start at zero and get their real positions from _setTrimPositions() once a
    // variation is loaded.
    mTrimHandleLeft = new Orvane::Widget_Manipulator(W_TRIM_START, Vector2::Zero, handleSize(), handle, false);
    mTrimHandleRight = new Orvane::Widget_Manipulator(W_TRIM_END, Vector2::Zero, handleSize(), handle, false);
    // The arrows move a chosen handle a tenth of a second.
    const float tenth = xPosForSample(kRecordRate / 10) - xPosForSample(0);
    for (Orvane::Widget_Manipulator* h : {mTrimHandleLeft, mTrimHandleRight}) {
        h->setKeyStep(tenth);
        // Layer 2 is drawn last in draw(), which keeps the handles above the box, the waveform and
        // the playhead.
        h->setLayer(2);
        mWidgetMgr->addWidget(h, 0);
    }
}

void Screen_RecordSound::exit()
{
    delete mStoredSound;
    mStoredSound = nullptr;
    // This pointer refers to a sound owned by mRecordings, so it is cleared before those sounds
    // are deleted.
    mRecordingTarget = nullptr;
    // Releasing a recording's sound also ends a recording into it.
    for (auto& entry : mRecordings) delete entry.second;
    mRecordings.clear();
    mWaveform.clear();
    mWaveform.shrink_to_fit();
}

void Screen_RecordSound::beingStacked()
{
    PlonkoScreen::beingStacked();
}

void Screen_RecordSound::regainedTop() {}

void Screen_RecordSound::_goVariation(int variation)
{
    const int n = _variationCount();
    // Wraps around at both ends: with five variations, 5 becomes 0 and -1 becomes 4. Passing the
    // current number reloads the same variation, which enter() and _saveSounds() make use of.
    mVariation = variation >= n ? 0 : (variation < 0 ? n - 1 : variation);
    if (n == 1) {
        for (int id : {W_NEXT, W_PREVIOUS, W_VARIATION}) {
            if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setVisible(false);
        }
    } else if (auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_VARIATION))) {
        label->clearText();
        label->addTextLine(std::to_string(mVariation + 1) + " / " + std::to_string(n));
    }
    // Cleared first, since a sound shorter than three seconds fills only the front and would leave
    // the tail of the previous variation behind it.
    std::fill(mWaveform.begin(), mWaveform.end(), std::int16_t(0));

    if (Orvane::RecordableSoundEffectInstance* recording = _recording(mVariation)) {
        copySamples(*recording, mWaveform, 0, std::min(recording->getLength(), kRecordSamples));
    } else {
        // The stored sound belongs to this screen and is replaced on each change of variation
        // without a recording. It may come back null, in which case the waveform stays flat.
        delete mStoredSound;
        mStoredSound = recorderSounds()->newSoundSpecific(QuivoConstant::CustomSoundGroupNames[mSoundIndex], mVariation);
        if (mStoredSound != nullptr) {
            copySamples(*mStoredSound, mWaveform, 0, std::min(mStoredSound->getLength(), kRecordSamples));
        }
    }
    // Measured only now, because it depends on the sound loaded above. A variation seen for the
    // first time gets its whole length; a known trim is fitted again, since restoreState() could
    // limit it only to three seconds.
    const unsigned int length = _shownLength();
    auto trim = mTrims.find(mVariation);
    if (trim == mTrims.end()) mTrims[mVariation] = Trim{0, length};
    else trim->second = _clampTrim(trim->second, length);
    _setTrimPositions();
}

void Screen_RecordSound::_setTrimPositions()
{
    // The index operator would add an empty trim for an unknown variation, so the callers store
    // one first.
    const Trim& trim = mTrims[mVariation];
    const float y = handleCentreY();
    if (mTrimHandleLeft != nullptr) mTrimHandleLeft->setPosition(Vector2(xPosForSample(trim.start), y));
    if (mTrimHandleRight != nullptr) mTrimHandleRight->setPosition(Vector2(xPosForSample(trim.end), y));
}

void Screen_RecordSound::_updateTrimSettings()
{
    // The handles are the source here and the trim follows them, the reverse of
    // _setTrimPositions(). Both ends are read again because moving one handle may have pushed the
    // other.
    mTrims[mVariation] = Trim{sampleFromTrimPosition(mTrimHandleLeft->getPosition().X),
                              sampleFromTrimPosition(mTrimHandleRight->getPosition().X)};
    // A trimmed recording needs no mark, as _saveSounds() writes each recording anyway. A stored
    // sound is loaded and rewritten there only if it is marked here.
    if (_recording(mVariation) == nullptr) mRetrimmedStored[mVariation] = true;
    mHasChanges = true;
}

// --- Recording and playing --------------------------------------------------------

void Screen_RecordSound::_record()
{
    Orvane::RecordableSoundEffectInstance* recording = _recording(mVariation);
    // Remembers whether the sound was created by this call. It is not yet in mRecordings, so on
    // failure it must be deleted here, whereas an older recording still belongs to the map and
    // must not be.
    const bool made = recording == nullptr;
    if (made) {
        recording = recorderSounds()->createRecordableSound(kRecordSeconds, kRecordRate);
        if (recording == nullptr) return;
    }
    recording->stop();
    recorderSounds()->startRecording(recording, false);
    if (!recorderSounds()->isRecording(recording)) {
        // The microphone would not open (listed but unplugged, or held by
        // another program): three seconds of silence are no recording, so
        // nothing changes and the player is told why.
        if (made) delete recording;
        _tell("MYSOUND_NO_MICROPHONE_LINE1", "MYSOUND_NO_MICROPHONE_LINE2");
        return;
    }
    // Entered only once the recording has started. From now on this sound takes precedence over
    // the stored one, and update() follows mRecordingTarget to fetch the samples from index 0.
    mRecordings[mVariation] = recording;
    mRecordingTarget = recording;
    mSamplesCopied = 0;
    std::fill(mWaveform.begin(), mWaveform.end(), std::int16_t(0));
    // An earlier trim belonged to the replaced sound, so the handles open to the full three
    // seconds.
    mTrims[mVariation] = Trim{0, kRecordSamples};
    _setTrimPositions();
    mHasChanges = true;
}

void Screen_RecordSound::_play()
{
    Orvane::SoundEffectInstance* sound = _recording(mVariation);
    if (sound == nullptr) sound = mStoredSound;
    if (sound == nullptr) {
        recorderSounds()->playSoundFromGroup(kNothingToPlayGroup, 1.0f);
        return;
    }
    // Stopping first makes a second press start over. Playback then jumps to the start handle; the
    // end handle is enforced by update(), not here.
    sound->stop();
    sound->play(1.0f);
    sound->setPlaybackPosition(mTrims[mVariation].start);
}

void Screen_RecordSound::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    mWidgetMgr->update(dt);
    Orvane::SoundManager* manager = recorderSounds();

    Orvane::RecordableSoundEffectInstance* recording = _recording(mVariation);
    // The microphone is followed only while its variation is on screen, because the waveform holds
    // the samples of the shown variation alone.
    if (recording != nullptr && recording == mRecordingTarget) {
        // Only the samples that came in since the last frame are copied. The
        // last ones are taken even when the recording has just filled up.
        const bool stillRecording = manager->isRecording(recording);
        const unsigned int position = std::min(manager->getRecordPosition(), kRecordSamples);
        if (position > mSamplesCopied) {
            // Fetches just the new part: if 4,000 samples were copied and the position is now
            // 4,400, the 400 from index 4,000 are added.
            copySamples(*recording, mWaveform, mSamplesCopied, position - mSamplesCopied);
            mSamplesCopied = position;
        }
        if (position >= kRecordSamples) manager->stopRecording(recording);
        // Dropping the target ends the copying, whether the three seconds are full or the
        // recording stopped for another reason. The recording itself stays in mRecordings.
        if (position >= kRecordSamples || !stillRecording) mRecordingTarget = nullptr;
    }

    const unsigned int end = mTrims[mVariation].end;
    for (Orvane::SoundEffectInstance* sound : {static_cast<Orvane::SoundEffectInstance*>(recording), mStoredSound}) {
        if (sound == nullptr || sound->getState() != Orvane::SoundEffectInstance::STATE_PLAYING) continue;
        // The position is checked once per call, so playback can run slightly past the end handle
        // before it stops.
        if (sound->getPlaybackPosition() > end) sound->stop();
        break;
    }
}

// --- Trim handles -----------------------------------------------------------------

void Screen_RecordSound::_moveStartHandle(float x)
{
    const float w = mTrimHandleLeft->getSize().X;
    const float a = xPosForSample(0);
    const float b = xPosForSample(kRecordSamples);
    // Holds the start handle between the left edge and one handle width before the right edge.
    // With a box from 250 to 750 and a width of 100, dragging to 700 gives 650.
    const float nx = x <= a ? a : (x >= b - w ? b - w : x);
    mTrimHandleLeft->setPosition(Vector2(nx, mTrimHandleLeft->getPosition().Y));
    // Pushes the end handle ahead to keep one width between them. Since the start stops at b - w,
    // the pushed handle cannot leave the box.
    if (mTrimHandleRight->getPosition().X < nx + w) {
        mTrimHandleRight->setPosition(Vector2(nx + w, mTrimHandleRight->getPosition().Y));
    }
}

void Screen_RecordSound::_moveEndHandle(float x)
{
    const float w = mTrimHandleRight->getSize().X;
    const float a = xPosForSample(0);
    const float b = xPosForSample(kRecordSamples);
    // Mirror of _moveStartHandle(): the end stays at least one width from the left edge, so the
    // start handle it pushes back cannot pass that edge.
    const float nx = x <= a + w ? a + w : (x >= b ? b : x);
    mTrimHandleRight->setPosition(Vector2(nx, mTrimHandleRight->getPosition().Y));
    if (mTrimHandleLeft->getPosition().X > nx - w) {
        mTrimHandleLeft->setPosition(Vector2(nx - w, mTrimHandleLeft->getPosition().Y));
    }
}

void Screen_RecordSound::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)widget;
    switch (widgetId) {
    case W_NEXT:
        _goVariation(mVariation + 1);
        break;
    case W_PREVIOUS:
        _goVariation(mVariation - 1);
        break;
    case W_RECORD:
        _record();
        break;
    case W_PLAY:
        _play();
        break;
    case W_SAVE:
        // Without changes there is nothing to write, so the screen closes without a question.
        if (mHasChanges) _ask("MYSOUNDS_SAVE_PROMPT", &Screen_RecordSound::saveConfirmation);
        else _leave();
        break;
    case W_LEAVE:
        if (mHasChanges) _ask("MYSOUNDS_EXIT_PROMPT", &Screen_RecordSound::exitConfirmation);
        else _leave();
        break;
    case W_TRIM_START:
        // The handle has to move before the trims are updated, because _updateTrimSettings() reads
        // them back from the handle positions.
        _moveStartHandle(ret.mFloat1);
        _updateTrimSettings();
        break;
    case W_TRIM_END:
        _moveEndHandle(ret.mFloat1);
        _updateTrimSettings();
        break;
    default:
        break;
    }
}

void Screen_RecordSound::handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event)
{
    // Record and play make their own sounds.
    if (widget != nullptr && (widget->getId() == W_RECORD || widget->getId() == W_PLAY)) return;
    PlonkoScreen::handleFocus(widget, event);
}

// --- Leaving and saving -----------------------------------------------------------

void Screen_RecordSound::_ask(const char* key, void (Screen_RecordSound::*answer)(Screen_DialogueBox::ButtonName))
{
    auto* question = new Screen_DialogueBox();
    question->mDialogueKind = Screen_DialogueBox::DK_YES_NO;
    question->setText(Orvane::TextManager::getString(key), std::string());
    // The dialogue calls the answer on this object, so the recorder has to stay alive beneath it
    // until the question is closed.
    question->setDismissedEvent(answer, this);
    ScreenManager::prepPushScreen(question);
    ScreenManager::flushPrepScreens();
}

void Screen_RecordSound::_leave()
{
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
}

void Screen_RecordSound::saveConfirmation(Screen_DialogueBox::ButtonName button)
{
    if (button != 1) return;
    // _saveSounds() has to finish before _leave(), since leaving gives up the recordings it writes
    // from.
    if (_saveSounds()) {
        _leave();
        return;
    }
    // The recordings stay here, so the player can try again.
    _tell("MYSOUNDS_SAVE_FAILED_LINE1", "MYSOUNDS_SAVE_FAILED_LINE2");
}

void Screen_RecordSound::_tell(const char* line1, const char* line2)
{
    auto* notice = new Screen_DialogueBox();
    notice->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
    notice->setText(Orvane::TextManager::getString(line1), Orvane::TextManager::getString(line2));
    ScreenManager::prepPushScreen(notice);
    ScreenManager::flushPrepScreens();
}

void Screen_RecordSound::exitConfirmation(Screen_DialogueBox::ButtonName button)
{
    if (button == 1) _leave();
}

bool Screen_RecordSound::_saveSounds()
{
    const int group = QuivoConstant::CustomSoundGroupNames[mSoundIndex];
    bool allWritten = true;
    std::vector<int> storedRewritten;
    for (int k = 0; k < _variationCount(); ++k) {
        const std::string path = variationPath(mSoundIndex, k);
        // A variation not visited in this session has no trim yet and counts as whole;
        // _clampTrim() below cuts the default to the real length.
        const Trim trim = mTrims.count(k) != 0 ? mTrims[k] : Trim{0, kRecordSamples};
        if (Orvane::RecordableSoundEffectInstance* recording = _recording(k)) {
            Orvane::Log::infof("savingSound newly recorded sound --> %s", path.c_str());
            const Trim kept = _clampTrim(trim, std::min(recording->getLength(), kRecordSamples));
            // The second number is a count, not an end: a trim of {10000, 40000} writes 30,000
            // samples from 10,000. The &= still makes the call after an earlier failure, so one
            // bad file does not keep the others from being written.
            allWritten &= recording->saveToWAV(path, kept.start, static_cast<long>(kept.end - kept.start));
        } else if (mRetrimmedStored.count(k) != 0) {
            // Loaded afresh because mStoredSound holds at most one variation, while several may be
            // marked. The pointer frees it at the end of the block.
            std::unique_ptr<Orvane::SoundEffectInstance> stored(recorderSounds()->newSoundSpecific(group, k));
            if (!stored) continue;
            Orvane::Log::infof("savingSound trimmed original sound --> %s", path.c_str());
            const Trim kept = _clampTrim(trim, std::min(stored->getLength(), kRecordSamples));
            if (stored->saveToWAV(path, kept.start, static_cast<long>(kept.end - kept.start))) {
                storedRewritten.push_back(k);
            } else {
                allWritten = false;
            }
        }
    }
    // Only this sound's recordings changed: the other groups, and whatever
    // of them is playing, are left alone.
    GameSettings::loadCustomizableSounds(mSoundIndex);
    if (!allWritten) {
        Orvane::Log::error("Some recordings could not be saved; their old files are kept");
        // A stored variation written now holds its trimmed part: trimming it
        // again on the next try would cut it twice.
        for (int k : storedRewritten) {
            // Recordings keep their trims, because the sound in memory is still uncut and the next
            // try can cut it the same way. A rewritten stored sound loses its mark and trim, so it
            // counts as new and whole.
            mRetrimmedStored.erase(k);
            mTrims.erase(k);
        }
        // Refreshes the shown sound, waveform and handles after the reload and the erased trims.
        _goVariation(mVariation);
    }
    return allWritten;
}

// --- Drawing ----------------------------------------------------------------------

void Screen_RecordSound::draw(int layer)
{
    if (layer != 1) return;
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    setScreenProjection();
    Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(0, 0, 0, 127));

    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    // Layers 0 and 1 go in a first batch, so the box and its contents in the second batch lie
    // above them.
    mWidgetMgr->drawLayer(mSpriteBatch, 0);
    mWidgetMgr->drawLayer(mSpriteBatch, 1);
    mSpriteBatch.flush();

    const Vector2 left = boxLeft();
    const Vector2 right = boxRight();
    const float width = right.X - left.X;
    // The y axis points down, so the lower left corner has the larger y and the height comes out
    // positive.
    const float height = left.Y - right.Y;
    const Vector2 centre = recorderFraction(0.5f, 0.6f);
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    Orvane::QuadHelper::drawQuadColored(centre, 0.0f, Vector2(width, height), kBoxColor);
    _drawWaveform(left.X, centre.Y, width, height);

    const Trim& trim = mTrims[mVariation];
    const float keptLeft = xPosForSample(trim.start);
    const float keptRight = xPosForSample(trim.end);
    Orvane::QuadHelper::drawQuadColored(Vector2((keptLeft + keptRight) * 0.5f, (left.Y + right.Y) * 0.5f), 0.0f,
                                        Vector2(keptRight - keptLeft, height), kKeptColor);

    Orvane::SoundManager* manager = recorderSounds();
    Orvane::RecordableSoundEffectInstance* recording = _recording(mVariation);
    bool showPlayhead = true;
    unsigned int position = 0;
    // While recording, the line marks how far the microphone has come; otherwise it follows
    // whichever sound is playing. Halfway, at sample 33,075, it stands in the middle of the box.
    if (recording != nullptr && manager->isRecording(recording)) {
        position = manager->getRecordPosition();
    } else if (recording != nullptr && recording->getState() == Orvane::SoundEffectInstance::STATE_PLAYING) {
        position = recording->getPlaybackPosition();
    } else if (mStoredSound != nullptr && mStoredSound->getState() == Orvane::SoundEffectInstance::STATE_PLAYING) {
        position = mStoredSound->getPlaybackPosition();
    } else {
        showPlayhead = false;
    }
    if (showPlayhead) {
        const float x = left.X + width * static_cast<float>(position) / static_cast<float>(kRecordSamples);
        Orvane::QuadHelper::drawQuadColored(Vector2(x, centre.Y), 0.0f, Vector2(2.0f, height), Orvane::Color::Yellow);
    }
    mWidgetMgr->drawLayer(mSpriteBatch, 2);
    mSpriteBatch.flush();
}

void Screen_RecordSound::_drawWaveform(float left, float centreY, float width, float height)
{
    // After exit() the waveform is empty, and the loop below indexes it up to the full three
    // seconds.
    if (mWaveform.size() < kRecordSamples) return;
    // Each bar is two pixels wide and covers this many samples. A box 500 pixels wide has room for
    // 250 bars: 66,150 / 250 gives 264 after rounding down, and the remainder makes one more bar.
    const unsigned int step = static_cast<unsigned int>(static_cast<float>(kRecordSamples) / (width * 0.5f));
    // With a step of 0 the loop below would not advance and would never end.
    if (step == 0) return;
    for (unsigned int j = 0; j * step < kRecordSamples; ++j) {
        int lo = 32767;
        int hi = -32767;
        const unsigned int last = std::min(j * step + step, kRecordSamples);
        for (unsigned int s = j * step; s < last; ++s) {
            lo = std::min<int>(lo, mWaveform[s]);
            hi = std::max<int>(hi, mWaveform[s]);
        }
        // The height shows the distance between the lowest and highest sample of the bar. A swing
        // of 25,000 in a box 108 pixels high gives 54 pixels; silence keeps a line of 2, and
        // swings above 50,000 stop at the box height.
        const float barHeight = std::clamp(static_cast<float>(hi - lo) * height / kFullSwing, 2.0f, height);
        Orvane::QuadHelper::drawQuadColored(Vector2(left + 2.0f * static_cast<float>(j), centreY), 0.0f,
                                            Vector2(2.0f, barHeight), Orvane::Color::Red);
    }
}

// --- Suspension -------------------------------------------------------------------

void Screen_RecordSound::saveState(Orvane::BinaryWriter& writer)
{
    // The order and widths here must match restoreState(), which reads the same fields back one by
    // one.
    writer.Write(static_cast<std::int32_t>(mSoundIndex));
    writer.Write(static_cast<std::int32_t>(mVariation));
    writer.Write(mHasChanges);
    writer.Write(static_cast<std::int32_t>(mRetrimmedStored.size()));
    for (const auto& entry : mRetrimmedStored) {
        writer.Write(static_cast<std::int32_t>(entry.first));
        writer.Write(entry.second);
    }
    writer.Write(static_cast<std::int32_t>(mTrims.size()));
    for (const auto& entry : mTrims) {
        writer.Write(static_cast<std::int32_t>(entry.first));
        writer.Write(static_cast<std::uint32_t>(entry.second.start));
        writer.Write(static_cast<std::uint32_t>(entry.second.end));
    }
    // Side files of an earlier suspension that was never restored would come
    // back as recordings of this sound.
    for (int k = 0; k < kMaxVariations; ++k) {
        std::error_code ignored;
        if (mRecordings.count(k) == 0) std::filesystem::remove(restorePath(k), ignored);
    }
    for (const auto& entry : mRecordings) {
        // Saved from sample 0 rather than from the trim start, because the trims travel separately
        // in the state and the handles can still be opened again after a restore. A failed file is
        // logged and the others are still written.
        if (!entry.second->saveToWAV(restorePath(entry.first), 0, -1)) {
            Orvane::Log::errorf("The recording of variation %d could not be kept for the restore", entry.first);
        }
    }
}

void Screen_RecordSound::restoreState(Orvane::BinaryReader& reader)
{
    std::int32_t soundIndex = -1;
    std::int32_t variation = 0;
    bool hasChanges = false;
    reader.Read(soundIndex);
    // Checked before anything is stored, as the variation count and the limits for the entries
    // below depend on a valid sound.
    if (soundIndex < 0 || soundIndex >= kCustomSoundCount) {
        throw std::runtime_error("the sound recorder's saved sound " + std::to_string(soundIndex) + " is none of ours");
    }
    mSoundIndex = soundIndex;
    const int n = _variationCount();
    reader.Read(variation);
    mVariation = variation >= 0 && variation < n ? variation : 0;
    reader.Read(hasChanges);
    mHasChanges = hasChanges;

    mRetrimmedStored.clear();
    // The 5 matches one entry as saveState() writes it: a 32-bit number and a one-byte flag. The
    // trims below take 12, three 32-bit values.
    const std::int32_t retrimmed = reader.ReadCount(5);
    for (std::int32_t i = 0; i < retrimmed; ++i) {
        std::int32_t k = 0;
        bool flag = false;
        reader.Read(k);
        reader.Read(flag);
        // An entry for a variation the sound lacks is dropped only after it has been read, so the
        // reader stays in step with the data.
        if (k >= 0 && k < n) mRetrimmedStored[k] = flag;
    }
    mTrims.clear();
    const std::int32_t trims = reader.ReadCount(12);
    for (std::int32_t i = 0; i < trims; ++i) {
        std::int32_t k = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        reader.Read(k);
        reader.Read(start);
        reader.Read(end);
        if (k >= 0 && k < n) mTrims[k] = _clampTrim(Trim{start, end}, kRecordSamples);
    }

    for (int k = 0; k < kMaxVariations; ++k) {
        const std::string path = restorePath(k);
        if (!Orvane::FileHelper::fileExists(path)) continue;
        // A recording already held is kept, because overwriting its pointer in the map would leak
        // the sound.
        if (k < n && _recording(k) == nullptr) {
            if (auto* recording = recorderSounds()->createRecordableSoundWithWAV(kRecordSeconds, path, kRecordRate)) {
                mRecordings[k] = recording;
            }
        }
        std::error_code ignored;
        // Removed whether or not it was loaded, so the same file cannot turn up again in a later
        // restore.
        std::filesystem::remove(path, ignored);
    }
}

int Screen_RecordSound::commandButton(Orvane::GameCommand command) const
{
    // Commands map to the ids of the buttons in handleEvent(), where leaving and saving ask first
    // if there are changes.
    switch (command) {
    case Orvane::GameCommand::Back: return W_LEAVE;
    case Orvane::GameCommand::Confirm: return W_SAVE;
    case Orvane::GameCommand::PreviousItem: return W_PREVIOUS;
    case Orvane::GameCommand::NextItem: return W_NEXT;
    default: return kNoButton;
    }
}

} // namespace Plonko
