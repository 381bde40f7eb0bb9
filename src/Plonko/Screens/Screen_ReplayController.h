#pragma once

#include <string>

#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"

namespace Orvane {
class ReplayManager;
class Widget_Spinner;
} // namespace Orvane

namespace Plonko {

class Screen_Game;

// The overlay that plays a recorded run back on the game screen under it:
// speed buttons, a dial turned by finger that coasts on, jumps to either end.
// Over the run just played it saves the replay under a name the player types
// (files in the user folder and a row of the progress database); over a saved
// replay it exports a picture document, one page per quarter second of replay.
// All playback goes through the global replay manager; the ghost cars follow
// through the game screen's setReplayTime.
class Screen_ReplayController : public PlonkoScreen, public Orvane::MessageReceiver {
public:
    static constexpr ScreenId kScreenId = SID_REPLAY_CONTROLLER;
    static constexpr int kMessageMask = 16;
    static constexpr float kExportPageInterval = 0.25f;
    // The last picture is held this many pages more.
    static constexpr int kExportTrailingPages = 5;

    enum WidgetId : int {
        W_BACK = 0,
        W_SAVE = 1,
        W_EXPORT = 2,
        W_DIAL = 3,
        W_TO_START = 4,
        W_BACKWARD_FAST = 5,
        W_BACKWARD = 6,
        W_STOP = 7,
        W_FORWARD = 8,
        W_FORWARD_FAST = 9,
        W_TO_END = 10,
    };

    // The replay files of a saved replay: the folder path + ID without extension.
    static std::string replayBasePath(const std::string& replayId);
    // Whether the saved replay under the key plays in the level (a scene file
    // name): the level built as the game screen builds it to watch the replay
    // (its objects, the car the replay's record names, the camera last), and
    // the replay read into it as a watched one is read. The start-up tidy asks
    // it of a replay whose level is not known (SavedReplayFiles::setLevelFit).
    static bool savedReplayFitsLevel(const std::string& replayId, const std::string& level);

    Screen_ReplayController();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;

    // The replay time.
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    bool messageRx(const Orvane::Message& message) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button; [ and ] (named under those buttons) play
    // backward and forward.
    int commandButton(Orvane::GameCommand command) const override;

    Screen_Game* mGame = nullptr;
    Orvane::Widget_Spinner* mSpinner = nullptr;
    bool mSpinnerHeld = false;
    float mSpinnerScale = 100.0f;
    float mSpeed = 0.0f;
    bool mExporting = false;
    float mPageInterval = 0.0f;
    float mNextPageTime = 0.0f;
    bool mAwaitingReplayName = false;
    bool mAwaitingFlipbookName = false;
    // Why the saved replay cannot be shown (empty while it plays); the
    // player is told once the controller is on top.
    std::string mLoadError;
    // The replay time playback starts from: 0, or the time of a restored controller.
    float mStartTime = 0.0f;
    // The key of the replay saved last, "" before a save or after a failed one.
    std::string mSavedReplayId;

    void _buildUI();
    void _goSaveReplay(const std::string& defaultName);
    // The files under a fresh key, then the row (SavedReplayFiles marks the
    // key meanwhile); false (with a log line, and no files left behind) when
    // either fails. Files that could not be written are a failed save of the
    // replays (GameSettings::saveFailed); a row, the progress database's.
    bool _saveReplay(const std::string& name);
    // The painted skin's copy and the car record (ReplayCarRecord); refusal
    // gets the errno the record's file was refused with.
    bool _saveReplayMaterial(const std::string& basePath, const std::string& name, int* refusal = nullptr);
    void _exportPDFConfirmationResult(Screen_DialogueBox::ButtonName button);
    void _goExportPDF(const std::string& name);
    void _updateExportPDF(float dt);
    void _endExportPDF();

private:
    // Loads the saved replay into the replay manager; false with mLoadError set.
    bool _loadSavedReplay();
    // Reads the saved replay under the key into the freshly built level whose
    // objects the manager holds: "" when it plays there, else why not.
    static std::string _readSavedReplay(Orvane::ReplayManager& replays, const std::string& replayId);
    void _showLoadError();
    void _loadErrorDismissed(Screen_DialogueBox::ButtonName button);
    // Back to a fresh replay list, leaving the game.
    void _leaveToReplayList();
    void _setReplayTime(float t);

    bool mLeaving = false;
};

} // namespace Plonko
