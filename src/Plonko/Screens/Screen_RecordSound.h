#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"

namespace Orvane {
class RecordableSoundEffectInstance;
class SoundEffectInstance;
class Widget_Manipulator;
} // namespace Orvane

namespace Plonko {

// Records and trims the player's own versions of one customizable car sound,
// pushed over the custom-sound list, which it dims. Each variation ("HIT" has
// five, the others one) takes three seconds from the microphone, shows the
// waveform growing as it comes in, plays back between two trim handles, and
// is written on save as a 16-bit mono WAV into the user store's sound folder,
// after which the sound's custom group is reloaded so the game uses it at
// once. A recording made in this visit survives a suspension in side files.
class Screen_RecordSound : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_RECORD_SOUND;
    static constexpr int kRecordSeconds = 3;
    static constexpr int kRecordRate = 22050;
    static constexpr unsigned int kRecordSamples = 66150; // three seconds at 22,050 Hz
    static constexpr int kMaxVariations = 5;
    // The refusal sound: nothing to play.
    static constexpr int kNothingToPlayGroup = 3;

    enum WidgetId : int {
        W_TITLE = 0,
        W_NEXT = 1,
        W_PREVIOUS = 2,
        W_VARIATION = 3,
        W_RECORD = 4,
        W_PLAY = 5,
        W_SAVE = 6,
        W_LEAVE = 7,
        W_TRIM_START = 8,
        W_TRIM_END = 9,
    };

    // The kept part of a variation: samples [start, end).
    struct Trim {
        unsigned int start = 0;
        unsigned int end = 0;
    };

    Screen_RecordSound();
    ~Screen_RecordSound() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    // Values out of range are mended: a variation the sound lacks becomes the
    // first, trims are clamped to the recording; a sound index that is none of
    // the nine throws (the shell then starts a new game).
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back leaves, Confirm saves, [ and ] (named under their buttons) go through the sounds.
    int commandButton(Orvane::GameCommand command) const override;

    // The dialogue answers (1 = YES).
    void saveConfirmation(Screen_DialogueBox::ButtonName button);
    void exitConfirmation(Screen_DialogueBox::ButtonName button);

    // The waveform box, in pixels (y down): L its lower left end, R its upper right end.
    Orvane::Vector2 boxLeft() const;
    Orvane::Vector2 boxRight() const;
    Orvane::Vector2 handleSize() const;
    float handleCentreY() const;
    float xPosForSample(unsigned int sample) const;
    unsigned int sampleFromTrimPosition(float x) const;

    // The user store's folder of recordings, with its trailing slash.
    static std::string soundFolder();
    // The recording file of variation k of sound i, and the side file of a suspension.
    static std::string variationPath(int soundIndex, int variation);
    static std::string restorePath(int variation);

    int mSoundIndex = -1;
    int mVariation = 0;
    std::map<int, Orvane::RecordableSoundEffectInstance*> mRecordings; // owned
    std::map<int, Trim> mTrims;
    std::map<int, bool> mRetrimmedStored;
    Orvane::SoundEffectInstance* mStoredSound = nullptr; // owned
    std::vector<std::int16_t> mWaveform;
    unsigned int mSamplesCopied = 0;
    // The recording the microphone is filling, while its samples are still coming in.
    Orvane::RecordableSoundEffectInstance* mRecordingTarget = nullptr;
    Orvane::Widget_Manipulator* mTrimHandleLeft = nullptr;  // owned by the widget manager
    Orvane::Widget_Manipulator* mTrimHandleRight = nullptr; // owned by the widget manager
    bool mHasChanges = false;
    std::shared_ptr<Orvane::Texture> mPaperTexture;

private:
    void _buildUI();
    void _goVariation(int variation);
    void _setTrimPositions();
    void _updateTrimSettings();
    void _record();
    void _play();
    void _moveStartHandle(float x);
    void _moveEndHandle(float x);
    void _ask(const char* key, void (Screen_RecordSound::*answer)(Screen_DialogueBox::ButtonName));
    void _leave();
    // A one-button notice over the recorder with the texts of two keys.
    void _tell(const char* line1, const char* line2);
    // Writes every new or re-trimmed variation and reloads the sound's group;
    // false when a file could not be written (the old one is kept then).
    bool _saveSounds();
    void _drawWaveform(float left, float centreY, float width, float height);
    int _variationCount() const;
    Orvane::RecordableSoundEffectInstance* _recording(int variation) const;
    // Samples the shown variation has: its recording's, else its stored
    // sound's, never beyond three seconds.
    unsigned int _shownLength() const;
    static Trim _clampTrim(Trim trim, unsigned int length);
};

} // namespace Plonko
