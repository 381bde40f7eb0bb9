#include "Plonko/Screens/Screen_ReplayController.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <vector>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Spinner.h"
#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsReplayEvent.h"
#include "Plonko/Message_ProgressIndicator.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/Message_StartExportPDF.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/ReplayCarRecord.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SavedReplayFiles.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/Level.h"

namespace Plonko {

using Orvane::ScreenManager;
using QuivoConstant::SavedReplaysInfoFieldNames;

namespace {

void broadcast(const Orvane::Message& message)
{
    if (auto* manager = Orvane::BroadcastManager::getInstancePtr()) manager->messageTx(message);
}

void broadcastPlain(int id)
{
    broadcast(Orvane::Message(Orvane::MC_PLATFORM, id));
}

// The next free key of SavedReplaysInfo: one above the largest, stepping over
// the id the block menus keep for blocks they do not draw and over keys whose
// files are still there (kept at start-up for a database made anew), so a
// save never writes over a file it does not own. Keys past what an int holds
// (a replay listed again from files named so) are left out of the largest,
// which would overflow or wrap onto a key already taken, so that every save
// after would fail on the same key.
bool nextReplayId(int& id)
{
    const std::string key = "CAST(" + SavedReplaysInfoFieldNames[1] + " AS INTEGER)";
    SQLStatement st(GameSettings::Database,
                    "SELECT COALESCE(MAX(" + key + "), 0) FROM SavedReplaysInfo WHERE " + key + " < ?",
                    std::numeric_limits<int>::max());
    if (!st.isPrepared() || !st.nextRow()) {
        st.printError();
        return false;
    }
    id = std::max(st.columnInt(0), 0) + 1;
    while (id == Screen_ReplayList::kHiddenBlockId || SavedReplayFiles::anyFileExists(std::to_string(id))) ++id;
    return true;
}

} // namespace

std::string Screen_ReplayController::replayBasePath(const std::string& replayId)
{
    return SavedReplayFiles::basePath(replayId);
}

Screen_ReplayController::Screen_ReplayController() : PlonkoScreen(kScreenId), Orvane::MessageReceiver(kMessageMask) {}

void Screen_ReplayController::enter()
{
    PlonkoScreen::enter();
    _buildUI();
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    if (replays == nullptr) return;
    if (GameSettings::PlayingReplay && !_loadSavedReplay()) return;
    replays->mMode = Orvane::ReplayManager::MODE_PLAYBACK;
    replays->playbackSetTime(mStartTime);
}

void Screen_ReplayController::exit() {}

void Screen_ReplayController::_buildUI()
{
    mWidgetMgr->clearAndDestroyAllWidgets();
    loadLayout("/Data/SN_ReplayController.xml", mWidgetMgr);
    // The run just played can be saved; a saved replay or a run that does not
    // count can be exported.
    const bool runCounts = !GameSettings::PlayingReplay && !GameSettings::IgnoreScoring;
    if (Orvane::Widget* hidden = mWidgetMgr->getWidget(runCounts ? W_EXPORT : W_SAVE)) {
        hidden->setEnabled(false);
        hidden->setVisible(false);
    }
    mSpinner = dynamic_cast<Orvane::Widget_Spinner*>(mWidgetMgr->getWidget(W_DIAL));
    // An arrow on the chosen dial spins it as fast as playing on, and it
    // coasts to a stop: a short scrub each press.
    if (mSpinner != nullptr) mSpinner->setKeyTurn(mSpinnerScale);
}

bool Screen_ReplayController::savedReplayFitsLevel(const std::string& replayId, const std::string& level)
{
    // A level's bodies join the game's replay manager: a manager of this
    // test's own stands in for it until the level is gone again.
    Orvane::ReplayManager replays;
    struct Restore {
        Orvane::ReplayManager* mGame;
        ~Restore() { GameSettings::ReplayManager = mGame; }
    } restore{GameSettings::ReplayManager};
    GameSettings::ReplayManager = &replays;
    CameraReplay camera(0);
    Level built;
    built.load(Screen_Game::levelSource(level, &replayId));
    if (built.car() == nullptr) return false;
    replays.addReplayObject(&camera);
    return _readSavedReplay(replays, replayId).empty();
}

std::string Screen_ReplayController::_readSavedReplay(Orvane::ReplayManager& replays, const std::string& replayId)
{
    const std::string path = replayBasePath(replayId) + ".replay";
    if (!Orvane::FileHelper::fileExists(path)) return "missing replay file " + path;
    // A file of other objects or of another version loads nothing and leaves
    // the freshly loaded level without any length: that is no replay either.
    try {
        replays.overwriteWithFileData(path);
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
    if (replays.getLength() <= 0.0f) return "replay file " + path + " does not fit this level";
    return std::string();
}

bool Screen_ReplayController::_loadSavedReplay()
{
    if (auto* game = dynamic_cast<Screen_Game*>(ScreenManager::getPrepScreenWithName(SID_GAME))) {
        if (!game->loadError().empty()) {
            mLoadError = game->loadError();
            return false;
        }
    }
    mLoadError = _readSavedReplay(*GameSettings::ReplayManager, GameSettings::SelectedReplay);
    return mLoadError.empty();
}

void Screen_ReplayController::_showLoadError()
{
    Orvane::Log::errorf("The replay cannot be shown: %s", mLoadError.c_str());
    mLoadError.clear();
    mLeaving = true;
    auto* notice = new Screen_DialogueBox();
    notice->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
    notice->setText(Orvane::TextManager::getString("REPLAY_LOAD_ERROR_LINE1"),
                    Orvane::TextManager::getString("REPLAY_LOAD_ERROR_LINE2"));
    notice->setDismissedEvent(&Screen_ReplayController::_loadErrorDismissed, this);
    ScreenManager::prepPushScreen(notice);
    ScreenManager::flushPrepScreens();
}

void Screen_ReplayController::_loadErrorDismissed(Screen_DialogueBox::ButtonName button)
{
    (void)button;
    if (GameSettings::PlayingReplay) {
        _leaveToReplayList();
    } else {
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
    }
}

void Screen_ReplayController::_leaveToReplayList()
{
    ScreenManager::replaceAllScreens(new Screen_ReplayList());
}

void Screen_ReplayController::_setReplayTime(float t)
{
    GameSettings::ReplayManager->playbackSetTime(t);
    if (mGame != nullptr) mGame->setReplayTime(t);
}

void Screen_ReplayController::update(float dt, bool isTopmost)
{
    if (!isTopmost) return;
    if (mGame == nullptr) mGame = dynamic_cast<Screen_Game*>(ScreenManager::getScreenWithName(SID_GAME));
    if (!mLoadError.empty()) {
        _showLoadError();
        return;
    }
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    if (replays == nullptr || mLeaving) return;
    if (mExporting) {
        _updateExportPDF(dt);
        return;
    }
    mWidgetMgr->update(dt);
    if (mLeaving) return;
    if (mSpinner != nullptr) {
        if (mSpinnerHeld) {
            mSpeed = mSpinner->getAngularVelocity() / mSpinnerScale;
        } else {
            mSpinner->setAngularVelocity(mSpeed * mSpinnerScale);
        }
        // The dial stops at either end of the replay.
        const float velocity = mSpinner->getAngularVelocity();
        if ((velocity < 0.0f && replays->getTime() <= 0.0f) ||
            (velocity > 0.0f && replays->getTime() >= replays->getLength())) {
            mSpinner->setAngularVelocity(0.0f);
        }
    }
    _setReplayTime(std::clamp(replays->getTime() + dt * mSpeed, 0.0f, replays->getLength()));
}

void Screen_ReplayController::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    // While exporting the manager is inactive: the pages show the level alone.
    if (mWidgetMgr->isActive()) mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_ReplayController::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                          Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    if (mLeaving || replays == nullptr) return;
    const auto setSpeed = [this](float speed) {
        mSpeed = speed;
        mSpinnerHeld = false;
    };
    switch (widgetId) {
    case W_BACK:
        mLeaving = true;
        if (GameSettings::PlayingReplay) {
            _leaveToReplayList();
        } else {
            ScreenManager::prepPopScreen(1);
            ScreenManager::flushPrepScreens();
        }
        break;
    case W_SAVE: _goSaveReplay("REPLAY_TEST"); break;
    case W_EXPORT: {
        auto* question = new Screen_DialogueBox();
        question->mDialogueKind = Screen_DialogueBox::DK_YES_NO;
        question->setText(Orvane::TextManager::getString("EXPORT_FLIPBOOK_CONFIRMATION_LINE1"),
                          Orvane::TextManager::getString("EXPORT_FLIPBOOK_CONFIRMATION_LINE2"));
        question->setExtraText(Orvane::TextManager::getString("TELL_ME_MORE"));
        question->setDismissedEvent(&Screen_ReplayController::_exportPDFConfirmationResult, this);
        ScreenManager::prepPushScreen(question);
        ScreenManager::flushPrepScreens();
        break;
    }
    case W_DIAL: mSpinnerHeld = true; break;
    case W_TO_START:
        _setReplayTime(0.0f);
        setSpeed(0.0f);
        break;
    case W_BACKWARD_FAST: setSpeed(-4.0f); break;
    case W_BACKWARD: setSpeed(-1.0f); break;
    case W_STOP: setSpeed(0.0f); break;
    case W_FORWARD: setSpeed(1.0f); break;
    case W_FORWARD_FAST: setSpeed(4.0f); break;
    case W_TO_END:
        _setReplayTime(replays->getLength());
        setSpeed(0.0f);
        break;
    default: break;
    }
}

void Screen_ReplayController::_goSaveReplay(const std::string& defaultName)
{
    if (Orvane::Widget* save = mWidgetMgr->getWidget(W_SAVE)) save->setVisible(false);
    mAwaitingReplayName = true;
    broadcast(Message_TextRequest(Orvane::TextManager::getString("SAVE_REPLAY_NAME_DESC"), defaultName));
}

void Screen_ReplayController::_exportPDFConfirmationResult(Screen_DialogueBox::ButtonName button)
{
    if (button == 1) {
        if (Orvane::Widget* exportButton = mWidgetMgr->getWidget(W_EXPORT)) exportButton->setVisible(false);
        mAwaitingFlipbookName = true;
        broadcast(Message_TextRequest(Orvane::TextManager::getString("EXPORT_FLIPBOOK_NAME_DESC"), "FLIPBOOK"));
    } else if (button == 3) {
        broadcast(Message_ShowSimpleWebView(Orvane::TextManager::getString("FLIPBOOK_HTML_FILENAME")));
    }
}

bool Screen_ReplayController::messageRx(const Orvane::Message& message)
{
    if (message.getID() != QuivoConstant::MID_TEXT_RESULT) return false;
    const auto* result = dynamic_cast<const Message_TextResult*>(&message);
    if (result == nullptr) return true;
    if (mAwaitingReplayName) {
        mAwaitingReplayName = false;
        if (_saveReplay(result->mText)) {
            if (auto* achievements = Orvane::AchievementManager::getInstancePtr()) {
                achievements->reportAchievement(QuivoConstant::AchievementIdentifiers[2], 100.0f);
            }
            broadcast(Message_AnalyticsReplayEvent(GameSettings::SelectedLevel, Message_AnalyticsReplayEvent::ET_SAVED,
                                                   true));
        } else if (Orvane::Widget* save = mWidgetMgr->getWidget(W_SAVE)) {
            // Nothing was kept: the player may try again.
            save->setVisible(true);
        }
    } else if (mAwaitingFlipbookName) {
        mAwaitingFlipbookName = false;
        _goExportPDF(result->mText);
    }
    return true;
}

bool Screen_ReplayController::_saveReplay(const std::string& name)
{
    mSavedReplayId.clear();
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    Car* car = mGame != nullptr ? mGame->playerCar() : nullptr;
    if (replays == nullptr || car == nullptr) {
        Orvane::Log::error("A replay cannot be saved without a level and its car");
        return false;
    }
    int key = 0;
    if (!nextReplayId(key)) return false;
    const std::string id = std::to_string(key);
    const std::string base = replayBasePath(id);
    std::error_code ec;
    std::filesystem::create_directories(SavedReplayFiles::folder(), ec);
    // The key is marked first, the files come next, each whole or not at
    // all, then the row, and the mark goes last: a save cut short leaves
    // marked files no row names (removed at the next start), never a listed
    // replay without its files.
    // Why the files were refused, for the player's notice (a full disk).
    int refusal = 0;
    if (!SavedReplayFiles::markChange(id, &refusal)) {
        GameSettings::saveFailed(GameSettings::SavedFile::Replays, refusal);
        return false;
    }
    bool written = false;
    try {
        replays->saveToFile(base + ".replay");
        std::vector<Orvane::ReplayableObject*> carObjects = car->getReplayObjects();
        replays->saveToFileOnlyThese(carObjects, base + ".carreplay");
        written = _saveReplayMaterial(base, name, &refusal);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("The replay could not be written: %s", e.what());
        refusal = Orvane::ArchiveException::systemErrorOf(e);
    }
    if (written) {
        SQLStatement insert(GameSettings::Database,
                            "INSERT INTO SavedReplaysInfo ( " + SavedReplaysInfoFieldNames[0] + ", " +
                                SavedReplaysInfoFieldNames[1] + ", " + SavedReplaysInfoFieldNames[2] + ", " +
                                SavedReplaysInfoFieldNames[3] + ") VALUES ( ?, ?, ?, CURRENT_TIMESTAMP)",
                            name, id, GameSettings::SelectedLevel);
        if (insert.run()) {
            SavedReplayFiles::clearChange(id);
            mSavedReplayId = id;
            return true;
        }
        insert.printError();
    } else {
        GameSettings::saveFailed(GameSettings::SavedFile::Replays, refusal);
    }
    // Nothing half-made stays: files without their row are no one's. A file
    // that cannot be removed keeps the mark, for the next start to remove.
    if (SavedReplayFiles::removeFiles(id)) SavedReplayFiles::clearChange(id);
    return false;
}

bool Screen_ReplayController::_saveReplayMaterial(const std::string& basePath, const std::string& name,
                                                  int* refusal)
{
    const MaterialInfo& skin = GameSettings::SelectedMaterial;
    if (!skin.mBuiltIn) {
        // A painted skin travels with the replay; one that cannot be read is skipped.
        std::string bytes;
        if (Orvane::FileHelper::readWholeFile(GameSettings::UserStoreBasePath + "/Materials/" + skin.mFilename,
                                              bytes)) {
            if (!Orvane::FileHelper::replaceWholeFile(basePath + ".png", bytes)) {
                Orvane::Log::warningf("The skin copy %s.png could not be written", basePath.c_str());
            }
        } else {
            Orvane::Log::warningf("The skin %s could not be read for the replay", skin.mFilename.c_str());
        }
    }
    ReplayCarRecord record;
    record.mCarFile = GameSettings::SelectedCar;
    record.mSkin =
        skin.mBuiltIn ? skin.mFilename : ReplayCarRecord::picturePlace(GameSettings::UserStoreBasePath, basePath + ".png");
    record.mBuiltIn = skin.mBuiltIn;
    record.mLevelName = GameSettings::SelectedLevel;
    record.mReplayName = name;
    return record.write(basePath + ".carinfo", refusal);
}

void Screen_ReplayController::_goExportPDF(const std::string& name)
{
    mExporting = true;
    mPageInterval = kExportPageInterval;
    mNextPageTime = kExportPageInterval;
    mWidgetMgr->setActive(false);
    mWidgetMgr->_clearFingers();
    if (GameSettings::ReplayManager != nullptr) _setReplayTime(0.0f);
    broadcast(Message_StartExportPDF(name));
    broadcast(Message_ProgressIndicator(true));
    broadcast(Message_AnalyticsReplayEvent(GameSettings::SelectedLevel,
                                           Message_AnalyticsReplayEvent::ET_EXPORTED_FLIPBOOK, false));
}

void Screen_ReplayController::_updateExportPDF(float dt)
{
    // A celebration on top would be in the pictures: the export waits for it.
    if (DrawOnTop* onTop = DrawOnTop::getInstancePtr(); onTop != nullptr && onTop->mCelebrationTime > 0.0f) return;
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    const float t = replays->getTime();
    const float t2 = t + dt;
    if (t < mNextPageTime && t2 >= mNextPageTime) {
        broadcastPlain(QuivoConstant::MID_PDF_ADD_PAGE);
        mNextPageTime += mPageInterval;
    }
    const float t3 = std::min(t2, replays->getLength());
    _setReplayTime(t3);
    if (t3 >= replays->getLength()) _endExportPDF();
}

void Screen_ReplayController::_endExportPDF()
{
    for (int i = 0; i < kExportTrailingPages; ++i) broadcastPlain(QuivoConstant::MID_PDF_ADD_PAGE);
    mExporting = false;
    mWidgetMgr->setActive(true);
    broadcastPlain(QuivoConstant::MID_PDF_END);
    broadcast(Message_ProgressIndicator(false));
}

void Screen_ReplayController::saveState(Orvane::BinaryWriter& writer)
{
    const Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    writer.Write(replays != nullptr ? replays->getTime() : 0.0f);
}

void Screen_ReplayController::restoreState(Orvane::BinaryReader& reader)
{
    float t = 0.0f;
    reader.Read(t);
    // enter may run after this (a rebuilt stack is entered once loaded): it starts from here, not from 0.
    mStartTime = t;
    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->playbackSetTime(t);
}

int Screen_ReplayController::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    case Orvane::GameCommand::PreviousItem: return W_BACKWARD;
    case Orvane::GameCommand::NextItem: return W_FORWARD;
    default: return kNoButton;
    }
}

} // namespace Plonko
