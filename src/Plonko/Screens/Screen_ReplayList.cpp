/*
 * Lists the saved replays of SavedReplaysInfo as a hanging chain of menu blocks, and lets the
 * player watch one, watch all of one level together, or delete one. Entering runs the query, adds
 * a block for each usable row and then lays a bin button beside every replay block; update keeps
 * the buttons next to the moving blocks. Watching goes through GameSettings: the choice is written
 * there first, then the game screen and the replay controller replace the whole screen stack and
 * read it. Deleting asks first, removes the row and then the files, and swaps in a fresh list. The
 * filter and the title are static, so they carry over to that new list.
 */
#include "Plonko/Screens/Screen_ReplayList.h"

#include <cstdint>
#include <string>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SavedReplayFiles.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_ReplayController.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;
using QuivoConstant::SavedReplaysInfoFieldNames;

namespace {

// Both offsets are in world units, added to a block's position before it is turned into screen
// coordinates: the bin sits to the right of the block's centre, and the replay name moves left to
// leave it room.
const Vector2 kButtonOffset(9.6f, 0.0f);
const Vector2 kReplayTextOffset(-2.4f, 0.0f);

std::string replayFile(const std::string& replayId, const char* kind)
{
    return SavedReplayFiles::basePath(replayId) + kind;
}

} // namespace

// The level file the list is narrowed to; empty lists the replays of all levels. It outlives the
// screen, so it has to be right before enter runs the query.
std::string Screen_ReplayList::mWhereComponent;
std::string Screen_ReplayList::mLevelName;

Screen_ReplayList::Screen_ReplayList() : Screen_MenuBase(static_cast<int>(kScreenId)) {}

// Turns a key into a positive number, or -1 when the text is anything else. Nine digits are the
// limit because 999999999 still fits an int, while a tenth digit could overflow the sum. "42"
// gives 4, then 4 * 10 + 2 = 42; "", "0", "-5" and "12a" all give -1.
int Screen_ReplayList::replayIdFromText(const std::string& text)
{
    if (text.empty() || text.size() > 9) return -1;
    int id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        id = id * 10 + (c - '0');
    }
    return id > 0 ? id : -1;
}

bool Screen_ReplayList::deleteSavedReplay(int replayId)
{
    const std::string id = std::to_string(replayId);
    // Marked, so that files a cut leaves after the row went are known to be
    // deleted, not a replay that lost its row. Without the mark the delete
    // still goes on: at worst the replay is listed again.
    const bool marked = SavedReplayFiles::markChange(id);
    {
        // The row goes before the files, so a failure here can still keep the replay complete. The
        // inner scope ends the statement before any file is touched.
        SQLStatement remove(GameSettings::Database,
                            "DELETE FROM SavedReplaysInfo WHERE " + SavedReplaysInfoFieldNames[1] + " = ?", id);
        if (!remove.run()) {
            // The row still lists the replay, so its files stay with it.
            remove.printError();
            if (marked) SavedReplayFiles::clearChange(id);
            return false;
        }
    }
    // A file that stays keeps the mark: the next start removes it.
    if (SavedReplayFiles::removeFiles(id) && marked) SavedReplayFiles::clearChange(id);
    // True means that the row is gone, even if a file could not be removed.
    return true;
}

// Builds the whole list from nothing, and may run twice on one screen, since restoreState calls it
// again. The button map and mWatchAllButton point at blocks and widgets destroyed here, so they
// are reset together with them.
void Screen_ReplayList::enter()
{
    _clearBlocks();
    mWidgetMgr->clearAndDestroyAllWidgets();
    mDeleteButtons.clear();
    mReplayLevels.clear();
    mWatchAllButton = nullptr;
    mNextBlockPos = Vector2(0.0f, 0.0f);
    mColumn = 0;
    mColumnCount = 0;
    mLeaving = false;
    mEntered = true;

    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    mCamSize.X = kCameraWidth * (Orvane::PlatformManager::isTabletPlatform() ? kTabletCameraFactor : 1.0f);
    // The height follows from the width, so the view keeps the screen's proportions on tablets and
    // phones alike.
    mCamSize.Y = mCamSize.X / mScreenAspect;

    Vector2 origin(0.0f, 0.0f);
    // The title has no parent and a fixed mass: it is the anchor that the first column of replays
    // hangs from. It is not counted in mColumnCount, so that column holds the title and a full set
    // of replays.
    auto* title = new MenuBlock(mLevelName, "", MenuBlock::HeaderID, origin, mBlockShape, mWorld, kFixedMass,
                                kEdgeSpringK, kEdgeSpringDamp, nullptr);
    title->mColor = GameSettings::BlockMenuRootColor;
    addBlock(0, title, nullptr);
    mParentBlock = title;

    std::string sql = "SELECT " + SavedReplaysInfoFieldNames[0] + ", " + SavedReplaysInfoFieldNames[1] + ", " +
                      SavedReplaysInfoFieldNames[2] + " FROM SavedReplaysInfo";
    // The level is bound as a parameter below, not joined into the text, so a quote in its name
    // cannot break the statement. The condition here and the bind must test the same thing.
    if (!mWhereComponent.empty()) sql += " WHERE " + SavedReplaysInfoFieldNames[2] + " = ?";
    // Saves within one second share their time stamp; the later row is the newer.
    sql += " ORDER BY " + SavedReplaysInfoFieldNames[3] + " DESC, rowid DESC";
    SQLStatement st(GameSettings::Database, sql);
    if (!mWhereComponent.empty()) st.bind(1, mWhereComponent);

    // Stays true for an empty list as well, so _buildUI also checks the number of replays. Rows
    // skipped in the loop have no say in it: listed levels A, A, B make it false, but A, A and a
    // skipped B leave it true.
    bool allSameLevel = true;
    if (st.isPrepared()) {
        bool first = true;
        std::string firstLevel;
        while (st.nextRow()) {
            if (st.columnCount() != 3) continue;
            const std::string idText = st.columnText(1);
            const int id = replayIdFromText(idText);
            // The number becomes the block's mID, the key of mReplayLevels and later the id to
            // delete, so a row without a valid one cannot be listed.
            if (id < 0) {
                Orvane::Log::warningf("saved replay with the key {%s} skipped: not a replay number", idText.c_str());
                continue;
            }
            // Listed again once its files are back.
            if (!SavedReplayFiles::isPresent(idText)) continue;
            const std::string level = st.columnText(2);
            if (first) {
                firstLevel = level;
                first = false;
            } else if (level != firstLevel) {
                allSameLevel = false;
            }
            _addLevelBlock(st.columnText(0), idText, id);
            mReplayLevels[id] = level;
        }
    } else {
        st.printError();
    }
    _buildUI(allSameLevel);
    if (DrawOnTop* onTop = DrawOnTop::getInstancePtr()) onTop->showHideStarCount(true);
}

// Hangs a block from the one added before it and moves the next position one step down. With no
// parent, as at the top of the second and later columns, the block gets the fixed mass and holds
// up its own column.
void Screen_ReplayList::_addLevelBlock(const std::string& title, const std::string& subtitle, int actionId)
{
    Vector2 position = mNextBlockPos;
    auto* block = new MenuBlock(title, subtitle, actionId, position, mBlockShape, mWorld,
                                mParentBlock != nullptr ? kHangingMass : kFixedMass, kEdgeSpringK, kEdgeSpringDamp,
                                mParentBlock);
    block->mColor = QuivoConstant::MenuBlockReplayColor;
    addBlock(mColumn, block, mParentBlock);
    ++mColumnCount;
    mParentBlock = block;
    mNextBlockPos.Y -= kBlockSpacing;
    // The column is full: the next block starts at height 0, one column to the right. Clearing the
    // parent keeps it from being hung on the last block of this column.
    if (mColumnCount >= kReplaysPerColumn) {
        ++mColumn;
        mNextBlockPos = Vector2(mNextBlockPos.X + kColumnSpacing, 0.0f);
        mColumnCount = 0;
        mParentBlock = nullptr;
    }
}

// Creates the buttons once the blocks exist, because the bins are placed from the blocks'
// positions.
void Screen_ReplayList::_buildUI(bool allSameLevel)
{
    const Vector2 backSize = ScreenCoord::sRealScreenConvert * (Orvane::PlatformManager::isTabletPlatform() ? 14.0f : 9.0f);
    auto* back = new Orvane::Widget_PushButton(kBackButtonId, ScreenCoord(Vector2(0.07f, 0.085f), Vector2()).toScreen(),
                                               backSize, loadTexture("Content/Textures/UI/resetbtn.png"), false);
    back->setLayer(1);
    mWidgetMgr->addWidget(back, 1);

    const Vector2 buttonSize = ScreenCoord::sRealScreenConvert * 7.0f;
    // Bins are numbered 0, 1, 2 and so on in block order, not by replay key; mDeleteButtons leads
    // from the number back to the block. The ids of the back and watch-all buttons must stay
    // outside this range, as handleEvent tests those first.
    int nextId = 0;
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mID == MenuBlock::HeaderID) continue;
            auto* bin = new Orvane::Widget_PushButton(nextId, _worldToScreen(block->mDerivedPosition + kButtonOffset),
                                                      buttonSize, loadTexture("Content/Textures/UI/recyclebin.png"),
                                                      false);
            bin->setLayer(0);
            mWidgetMgr->addWidget(bin, 1);
            mDeleteButtons[nextId++] = block;
        }
    }
    // Playing together takes one replay to watch and at least one more to race as a ghost, all on
    // the same level. The button's position is a placeholder until update puts it beside the
    // title.
    if (allSameLevel && mDeleteButtons.size() >= 2) {
        mWatchAllButton = new Orvane::Widget_PushButton(kWatchAllButtonId, Vector2(), buttonSize,
                                                        loadTexture("Content/Textures/UI/camcorder_multi.png"), false);
        mWatchAllButton->setLayer(0);
        mWidgetMgr->addWidget(mWatchAllButton, 1);
    }
}

void Screen_ReplayList::update(float dt, bool isTopmost)
{
    // The base class goes first, so that the buttons are placed from this frame's block positions
    // and do not trail behind.
    Screen_MenuBase::update(dt, isTopmost);
    for (auto& [id, block] : mDeleteButtons) {
        if (Orvane::Widget* bin = mWidgetMgr->getWidget(id)) {
            bin->setPosition(_worldToScreen(block->mDerivedPosition + kButtonOffset));
        }
    }
    // The front block of the first column is the title, which enter adds before any replay.
    if (mWatchAllButton != nullptr && !mColumns.empty() && !mColumns[0].empty()) {
        mWatchAllButton->setPosition(_worldToScreen(mColumns[0].front()->mDerivedPosition + kButtonOffset));
    }
    // Under a dialogue the bins still follow their blocks, but the widgets themselves are not
    // updated.
    if (isTopmost) mWidgetMgr->update(dt);
}

void Screen_ReplayList::draw(int layer)
{
    Screen_MenuBase::draw(layer);
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    _drawFG();
    mSpriteBatch.flush();
}

void Screen_ReplayList::_drawFG()
{
    setScreenProjection();
    Orvane::FontManager* fonts = Orvane::FontManager::getInstancePtr();
    Orvane::BitmapFont* font = fonts != nullptr ? fonts->getFont("normal") : nullptr;
    if (font != nullptr) {
        const Orvane::Color black(0, 0, 0, 255);
        for (auto& column : mColumns) {
            for (MenuBlock* block : column) {
                if (!block->mAABB.intersects(mViewAABB)) continue;
                const bool isTitle = block->mID == MenuBlock::HeaderID;
                Vector2 size;
                // The call also fills size, which the centring below needs: half of it is taken
                // off the centre to get the corner the text is drawn from.
                const float scale = _calcTextScaleForWorldSize(0.08f, isTitle ? 19.2f : 16.8f, font, block->mText, size);
                const Vector2 centre =
                    _worldToScreen(block->mDerivedPosition + (isTitle ? Vector2(0.0f, 0.0f) : kReplayTextOffset));
                mSpriteBatch.drawString(2, font, block->mText, centre - size * 0.5f, screenAngleDegrees(block), scale,
                                        black, Orvane::SpriteBatch::JUSTIFY_LEFT);
            }
        }
    }
    mWidgetMgr->drawAll(mSpriteBatch);
}

void Screen_ReplayList::_buttonTouched(MenuBlock* block)
{
    if (block == nullptr || mLeaving) return;
    auto level = mReplayLevels.find(block->mID);
    // The title has no entry in mReplayLevels, so touching it does nothing.
    if (level == mReplayLevels.end()) return;
    _playSound(IS_RELEASE, 1.0f);
    std::string levelFile = level->second;
    std::string replayId = block->mData;
    goWatchReplay(levelFile, replayId);
}

// Shared end of both ways to watch. The callers must have set the level, the replay and the ghosts
// in GameSettings beforehand, because the game loads while it is being queued.
void Screen_ReplayList::_startReplayScreens()
{
    // Makes the controller load the selected replay file when it is entered, instead of playing
    // back the run still held by the replay manager.
    GameSettings::PlayingReplay = true;
    GameSettings::FreshLevelLoad = false;
    GameSettings::LaunchedGameplayFromScreen = static_cast<std::int32_t>(kScreenId);
    ScreenManager::prepPopAllScreens();
    // The game loads its level as it is queued; the controller then loads the replay into it.
    ScreenManager::prepPushScreen(new Screen_Game());
    ScreenManager::prepPushScreen(new Screen_ReplayController());
    ScreenManager::flushPrepScreens();
    if (DrawOnTop* onTop = DrawOnTop::getInstancePtr()) onTop->showHideStarCount(false);
}

void Screen_ReplayList::goWatchReplay(std::string& level, std::string& replayId)
{
    mLeaving = true;
    GameSettings::PlayingAll = false;
    GameSettings::SelectedLevel = level;
    GameSettings::SelectedReplay = replayId;
    // Ghosts left from an earlier watch-all would otherwise race along with this single replay.
    GameSettings::GhostCarsToLoad.clear();
    _startReplayScreens();
}

// Plays the replay with the largest file in full and turns the others into ghost cars. With sizes
// 300, 500 and 500 the second block is chosen, and the first and third become ghosts. Returns
// false, with the list still usable, when no file is larger than 0 bytes.
bool Screen_ReplayList::goWatchReplayAll()
{
    MenuBlock* chosen = nullptr;
    std::uint64_t largest = 0;
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mID == MenuBlock::HeaderID) continue;
            const std::string path = replayFile(block->mData, ".replay");
            const std::uint64_t size = Orvane::FileHelper::fileSize(path);
            Orvane::Log::infof("size [%llu] for file {%s}", static_cast<unsigned long long>(size), path.c_str());
            // Among equal sizes the first, the newest, stays.
            if (size > largest) {
                largest = size;
                chosen = block;
            }
        }
    }
    Orvane::Log::infof("biggest file was [%llu]", static_cast<unsigned long long>(largest));
    if (chosen == nullptr) {
        Orvane::Log::warning("no listed replay has a file to play");
        return false;
    }
    // Set only once a replay has been found; set earlier, a failed search would leave the list
    // ignoring every button.
    mLeaving = true;
    GameSettings::PlayingAll = true;
    GameSettings::SelectedLevel = mReplayLevels[chosen->mID];
    GameSettings::SelectedReplay = chosen->mData;
    GameSettings::GhostCarsToLoad.clear();
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mID == MenuBlock::HeaderID || block == chosen) continue;
            GhostCarDescription ghost;
            ghost.mLocal = true;
            // A ghost needs just the car's own track, which saving writes to .carreplay beside the
            // full .replay file.
            ghost.mFile = replayFile(block->mData, ".carreplay");
            // Kept listed without its car's track (the start says so): it races as no one.
            if (!Orvane::FileHelper::fileExists(ghost.mFile)) continue;
            GameSettings::GhostCarsToLoad.push_back(ghost);
        }
    }
    _startReplayScreens();
    return true;
}

void Screen_ReplayList::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (mLeaving) return;
    if (widgetId == kBackButtonId) {
        mLeaving = true;
        ScreenManager::replaceAllScreens(new Screen_LevelList());
    } else if (widgetId == kWatchAllButtonId) {
        if (!mDeleteButtons.empty()) goWatchReplayAll();
    } else if (auto bin = mDeleteButtons.find(widgetId); bin != mDeleteButtons.end()) {
        // The answer arrives later through the callback, which carries no replay id, so the id is
        // kept here until then.
        mPendingDeleteId = bin->second->mID;
        auto* question = new Screen_DialogueBox();
        question->mDialogueKind = Screen_DialogueBox::DK_YES_NO;
        question->setText(Orvane::TextManager::getString("REPLAY_CONFIRM_DELETE"), "");
        question->setDismissedEvent(&Screen_ReplayList::deleteReplayConfirmation, this);
        ScreenManager::prepPushScreen(question);
        ScreenManager::flushPrepScreens();
    }
}

// Any button but the first deletes nothing. The pending id then stays set, and the next bin
// pressed overwrites it.
void Screen_ReplayList::deleteReplayConfirmation(Screen_DialogueBox::ButtonName button)
{
    if (button == 1) _goDeleteReplay();
}

void Screen_ReplayList::_goDeleteReplay()
{
    // Replay ids are positive and -1 means none is pending, so a repeated call deletes nothing
    // more.
    if (mPendingDeleteId <= 0) return;
    // The result is not needed: if the row could not be deleted, the new list reads it again and
    // still shows the replay.
    deleteSavedReplay(mPendingDeleteId);
    mPendingDeleteId = -1;
    mLeaving = true;
    // A fresh list, with the same level and title.
    ScreenManager::prepSwapScreen(new Screen_ReplayList());
    ScreenManager::flushPrepScreens();
}

// The flag says whether a filter string follows. restoreState must read the same fields in the
// same order, or the title would be taken from the wrong place.
void Screen_ReplayList::saveState(Orvane::BinaryWriter& writer)
{
    writer.Write(!mWhereComponent.empty());
    if (!mWhereComponent.empty()) writer.Write(mWhereComponent);
    writer.Write(mLevelName);
}

void Screen_ReplayList::restoreState(Orvane::BinaryReader& reader)
{
    bool filtered = false;
    reader.Read(filtered);
    // An unfiltered list comes back unfiltered, whatever an earlier list left here.
    mWhereComponent = filtered ? reader.ReadString() : std::string();
    mLevelName = reader.ReadString();
    // A rebuilt stack may enter the list before its block is read: it is built again for this selection.
    if (mEntered) enter();
}

int Screen_ReplayList::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return kBackButtonId;
    default: return kNoButton;
    }
}

} // namespace Plonko
