/*
 * Builds the menu of one level pack from the database, draws it and starts levels from it.
 * Entering clears the old state, hangs a chain of blocks under a root, one per usable row of the
 * query, and then makes the buttons. A block's number is the key to its time, stars and secret
 * mark; a widget's id leads from a button back to its block. The pack name is static and must be
 * set before the screen is entered. A touched block and the play-through search both end in
 * goPlayLevel, which fills the shared GameSettings before it replaces the screen stack.
 */
#include "Plonko/Screens/Screen_LevelList.h"

#include <cstdlib>
#include <vector>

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
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_ReplayList.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;
using QuivoConstant::LevelInfoFieldNames;
using QuivoConstant::LevelPackInfoFieldNames;

namespace {

// World units from a block's derived position, added before the conversion to the screen. Unlike
// the places used in _drawFG, they do not turn with the block.
const Vector2 kReplayButtonOffset(13.92f, 0.0f);
const Vector2 kLeaderboardButtonOffset(9.6f, 0.0f);

bool onTablet()
{
    return Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform() == Orvane::PlatformManager::PT_TABLET;
}

const std::string& levelColumn(QuivoConstant::LevelInfoField field)
{
    return LevelInfoFieldNames[field];
}

// "SELECT a, b FROM LevelInfo JOIN LevelPackInfo ON LevelInfo.PackName=LevelPackInfo.PackName
//  ORDER BY LevelInfo.PackName, Difficulty ASC": every level in play order.
std::string playOrderQuery(const std::vector<std::string>& columns)
{
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += columns[i];
    }
    // The pack column stands in both tables of the join and needs its table in front. The names in
    // columns go in bare, so each must occur in just one of the two tables. A level whose pack has
    // no row in LevelPackInfo drops out of the result.
    const std::string& pack = levelColumn(QuivoConstant::PackName);
    sql += " FROM LevelInfo JOIN LevelPackInfo ON LevelInfo." + pack + "=LevelPackInfo." + LevelPackInfoFieldNames[0];
    sql += " ORDER BY LevelInfo." + pack + ", " + levelColumn(QuivoConstant::Difficulty) + " ASC";
    return sql;
}

// The flag belongs to the pack, not to the level, which is why the play order query joins the pack
// table.
const std::string& unlockedColumn()
{
    return LevelPackInfoFieldNames[2];
}

// The first level of an unlocked pack, in play order, whose row passes test;
// the test sees the columns after Filename (Unlocked is the last one).
bool startFirstMatching(const std::vector<std::string>& columns, int rule,
                        bool (*test)(const SQLStatement& st))
{
    SQLStatement st(GameSettings::Database, playOrderQuery(columns));
    if (!st.isPrepared()) {
        // The rule number serves only this log line, to tell which of the searches failed.
        Orvane::Log::errorf("DATABASE QUERY ERROR! (%d)", rule);
        return false;
    }
    // The flag's index follows from the length of the list: with {file, finished, secret,
    // unlocked} it is 3, and test reads columns 1 and 2. Filename must come first, because column
    // 0 is what gets started.
    const int unlocked = static_cast<int>(columns.size()) - 1;
    while (st.nextRow()) {
        // The lock is looked at first, so test does not run for rows of locked packs.
        if (st.columnInt(unlocked) == 0 || !test(st)) continue;
        std::string file = st.columnText(0);
        Screen_LevelList::goPlayLevel(file, false, false);
        return true;
    }
    return false;
}

} // namespace

// Static, so the choice of pack outlives the screen object: a list built anew shows the pack that
// was set last.
std::string Screen_LevelList::mLevelPackName;
std::string Screen_LevelList::mLevelPackDisplayName;

Screen_LevelList::Screen_LevelList() : Screen_MenuBase(static_cast<int>(kScreenId)) {}

// The root has no parent and an empty data string, since no level file belongs to it. Its HeaderID
// is what _buildUI and _drawFG go by to give it a caption but no buttons, time or icons.
Screen_LevelList::MenuBlock* Screen_LevelList::_addRootBlock(int column, Vector2 position)
{
    auto* root = new MenuBlock(mLevelPackDisplayName, "", MenuBlock::HeaderID, position, mBlockShape, mWorld,
                               kFixedMass, kEdgeSpringK, kEdgeSpringDamp, nullptr);
    root->mColor = GameSettings::BlockMenuRootColor;
    addBlock(column, root, nullptr);
    return root;
}

void Screen_LevelList::enter()
{
    _clearBlocks();
    mWidgetMgr->clearAndDestroyAllWidgets();
    // The maps hold plain pointers to blocks and the ids of widgets, so they are emptied together
    // with both. An entry left over would lead update or handleEvent to a block of the former
    // menu.
    mBestTimes.clear();
    mStars.clear();
    mSecretsFound.clear();
    mReplayButtons.clear();
    mLeaderboardButtons.clear();
    // An earlier visit may have ended in a later column, and the first level must again land in
    // column 0.
    mCurrentColumn = 0;
    mBlocksInColumn = 0;

    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    mStarTextures[0] = loadTexture("Content/Textures/UI/one_star.png");
    mStarTextures[1] = loadTexture("Content/Textures/UI/two_stars.png");
    mStarTextures[2] = loadTexture("Content/Textures/UI/three_stars.png");
    mSecretIconTexture = loadTexture("Content/Textures/UI/secret_icon.png");

    mCamSize.X = kCameraWidth * (onTablet() ? kTabletCameraFactor : 1.0f);
    // The height follows from the width and the screen's aspect, so a world unit is equally long
    // in both directions on the screen.
    mCamSize.Y = mCamSize.X / mScreenAspect;

    // The first level hangs from mLastBlock, so the root must exist before the levels are loaded;
    // the buttons come last because _buildUI walks over the finished blocks. A pack without levels
    // shows the root and the back button alone.
    mLastBlock = _addRootBlock(0, Vector2(0.0f, 0.0f));
    _loadLevels();
    _buildUI();

    DrawOnTop::getInstancePtr()->updateStarCount(-1);
    DrawOnTop::getInstancePtr()->showHideStarCount(true);
    // A launch sets this flag and only entering clears it, so without this line a screen entered
    // again would ignore touches on its blocks.
    mLaunching = false;
    GameSettings::uploadQueuedGhost();
}

void Screen_LevelList::_loadLevels()
{
    using QuivoConstant::LevelInfoField;
    // The order here fixes the column numbers read below: 0 and 1 are name and file, 4 is the best
    // time, 5 to 7 are the star limits.
    const LevelInfoField fields[8] = {QuivoConstant::Name,          QuivoConstant::Filename,
                                      QuivoConstant::TimesFinished, QuivoConstant::TimesSecretFound,
                                      QuivoConstant::BestTime,      QuivoConstant::OneStarTime,
                                      QuivoConstant::TwoStarTime,   QuivoConstant::ThreeStarTime};
    std::string sql = "SELECT ";
    for (int i = 0; i < 8; ++i) {
        if (i > 0) sql += ", ";
        sql += levelColumn(fields[i]);
    }
    sql += " FROM LevelInfo WHERE " + levelColumn(QuivoConstant::PackName) + "=? ORDER BY " +
           levelColumn(QuivoConstant::Difficulty) + " ASC";

    // The pack name is bound to the question mark instead of being pasted into the text, so a
    // quote in it cannot break the statement.
    SQLStatement st(GameSettings::Database, sql, mLevelPackName);
    if (!st.isPrepared()) {
        st.printError();
        return;
    }
    // Numbers start at 1 and run on across the columns: the 17th level is number 17 although it is
    // the first of column 1. A skipped row uses up no number.
    int index = 1;
    while (st.nextRow()) {
        if (st.columnCount() != 8 || st.columnIsNull(0) || st.columnIsNull(1)) continue;
        const int bestTime = st.columnInt(4);
        // A best time below 1 means that there is no time yet; it gets 0 stars without the limits
        // being consulted.
        const int stars = bestTime >= 1 ? GameSettings::getStarsForTimeAndStars(bestTime, st.columnInt(5),
                                                                                  st.columnInt(6), st.columnInt(7))
                                        : 0;
        _addLevelBlock(st.columnText(0), st.columnText(1), index, st.columnInt(2), st.columnInt(3), bestTime, stars);
        ++index;
    }
}

void Screen_LevelList::_addLevelBlock(const std::string& name, const std::string& file, int index,
                                      int timesFinished, int timesSecretFound, int bestTime, int stars)
{
    if (mLastBlock == nullptr) {
        // A further column hangs from a root of its own beside the first.
        const MenuBlock* firstRoot = mColumns.empty() || mColumns[0].empty() ? nullptr : mColumns[0].front();
        // The new root is placed from where the first root is now: column 2 lies 2 * 26.4 = 52.8
        // units beside it, at the same height.
        const Vector2 rootPos = firstRoot != nullptr ? firstRoot->mDerivedPosition : Vector2(0.0f, 0.0f);
        mLastBlock = _addRootBlock(mCurrentColumn,
                                   rootPos + Vector2(kColumnSpacing * static_cast<float>(mCurrentColumn), 0.0f));
    }
    // The block starts at its parent's own position; no spacing between the two is worked out
    // here.
    Vector2 position = mLastBlock->mDerivedPosition;
    // The name is a key of the text table and is translated for the caption, while the file name
    // is kept unchanged in mData, from where launching, replays and the leaderboard take it.
    auto* block = new MenuBlock(Orvane::TextManager::getString(name), file, index, position, mBlockShape, mWorld,
                                kHangingMass, kEdgeSpringK, kEdgeSpringDamp, mLastBlock);
    addBlock(mCurrentColumn, block, mLastBlock);

    // An unfinished level gets no entry at all, and it is the missing entry, not a zero, that
    // makes getBestTimeText return the dashes.
    if (timesFinished >= 1) {
        mBestTimes[index] = bestTime;
        block->mColor =
            stars == 3 ? QuivoConstant::MenuBlockLevelPack3Star : QuivoConstant::MenuBlockCompletedLevelColor;
    } else {
        block->mColor = QuivoConstant::MenuBlockStandardLevelColor;
    }
    if (timesSecretFound > 0) mSecretsFound[index] = timesSecretFound;
    if (stars > 0) mStars[index] = stars;

    mLastBlock = block;
    // The 16th block closes its column: the count returns to 0, the parent becomes null and the
    // column number goes up. The next root is made only when another level arrives, so a pack of
    // exactly 16 leaves no empty column behind.
    if (++mBlocksInColumn >= kLevelsPerColumn) {
        mBlocksInColumn = 0;
        mLastBlock = nullptr;
        ++mCurrentColumn;
    }
}

void Screen_LevelList::_buildUI()
{
    const Vector2 buttonSize = ScreenCoord::sRealScreenConvert * 7.0f;
    // Both kinds of button draw their ids from this one counter, so an id is found in just one of
    // the two maps. If the first level has replays and the second has none, they get 0 and 1, then
    // 2. The back button's -99 lies outside this range.
    int nextId = 0;
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mID == MenuBlock::HeaderID) continue;
            if (GameSettings::levelFileHasSavedReplays(block->mData)) {
                // This position is provisional: update adds the offset that sets the button beside
                // its block.
                auto* replay = new Orvane::Widget_PushButton(nextId, _worldToScreen(block->mDerivedPosition),
                                                             buttonSize,
                                                             loadTexture("Content/Textures/UI/camcorder.png"), false);
                replay->setLayer(0);
                mWidgetMgr->addWidget(replay, 1);
                // The id steps on only after it has served as the key, so key and widget id agree.
                mReplayButtons[nextId++] = block;
            }
            auto* board = new Orvane::Widget_PushButton(nextId, _worldToScreen(block->mDerivedPosition), buttonSize,
                                                        loadTexture("Content/Textures/UI/podium.png"), false);
            board->setLayer(0);
            mWidgetMgr->addWidget(board, 1);
            mLeaderboardButtons[nextId++] = block;
        }
    }
    const Vector2 backSize = ScreenCoord::sRealScreenConvert * (onTablet() ? 14.0f : 9.0f);
    // Placed by fractions of the screen and kept out of both maps, so it stays put while the other
    // buttons follow their blocks.
    auto* back = new Orvane::Widget_PushButton(kBackButtonId,
                                               ScreenCoord(Vector2(0.07f, 0.085f), Vector2()).toScreen(), backSize,
                                               loadTexture("Content/Textures/UI/resetbtn.png"), false);
    back->setLayer(1);
    mWidgetMgr->addWidget(back, 0);
}

void Screen_LevelList::update(float dt, bool isTop)
{
    // The base class goes first so that the buttons are placed from this frame's block positions,
    // and the widgets are updated last, at their new places. Under another screen the buttons
    // neither move nor get updated.
    Screen_MenuBase::update(dt, isTop);
    if (!isTop) return;
    for (auto& [id, block] : mReplayButtons) {
        if (Orvane::Widget* w = mWidgetMgr->getWidget(id)) {
            w->setPosition(_worldToScreen(block->mDerivedPosition + kReplayButtonOffset));
        }
    }
    for (auto& [id, block] : mLeaderboardButtons) {
        if (Orvane::Widget* w = mWidgetMgr->getWidget(id)) {
            w->setPosition(_worldToScreen(block->mDerivedPosition + kLeaderboardButtonOffset));
        }
    }
    mWidgetMgr->update(dt);
}

void Screen_LevelList::draw(int layer)
{
    Screen_MenuBase::draw(layer);
    // The base class sees every layer, but captions, icons and buttons are added in layer 1 only,
    // and only while the screen is active.
    if (layer != 1 || !mActive) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    _drawFG();
    mSpriteBatch.flush();
}

void Screen_LevelList::_drawFG()
{
    // The positions below are already converted from world to screen, so the projection has to be
    // the screen's before anything is drawn.
    setScreenProjection();
    Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("normal");
    const Orvane::Color black(0, 0, 0, 255);
    const Orvane::Color white(255, 255, 255, 255);
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            // Blocks out of view are passed over before their texts are measured.
            if (!block->mAABB.intersects(mViewAABB)) continue;
            const Vector2 p = block->mDerivedPosition;
            const float angle = screenAngleDegrees(block);
            // Places on the block turn with it.
            const auto at = [&](Vector2 offset) { return _blockPointToScreen(block, offset); };
            Vector2 size;
            if (block->mID == MenuBlock::HeaderID) {
                // The call also fills size with the extent of the scaled text; half of it is taken
                // off below to centre the caption on the root.
                const float scale = _calcTextScaleForWorldSize(0.09f, 19.2f, font, block->mText, size);
                mSpriteBatch.drawString(2, font, block->mText, _worldToScreen(p) - size * 0.5f, angle, scale, black,
                                        Orvane::SpriteBatch::JUSTIFY_LEFT);
                continue;
            }
            if (block->mID == MenuBlock::HiddenID) continue;
            const float textScale = _calcTextScaleForWorldSize(0.08f, 16.8f, font, block->mText, size);
            mSpriteBatch.drawString(2, font, block->mText, at(Vector2(-11.52f, 2.016f)), angle, textScale, black,
                                    Orvane::SpriteBatch::JUSTIFY_LEFT);
            std::string time = getBestTimeText(block->mID);
            const float timeScale = _calcTextScaleForWorldSize(0.065f, 16.8f, font, time, size);
            mSpriteBatch.drawString(2, font, time, at(Vector2(-9.6f, 0.21f)), angle, timeScale, black,
                                    Orvane::SpriteBatch::JUSTIFY_LEFT);
            auto stars = mStars.find(block->mID);
            // The test keeps the index inside the three textures: 1 to 3 stars select entries 0 to
            // 2.
            if (stars != mStars.end() && stars->second >= 1 && stars->second <= 3) {
                mSpriteBatch.drawQuad(3, mStarTextures[stars->second - 1], at(Vector2(3.12f, -0.63f)), angle,
                                      _worldSizeToScreenSize(Vector2(2.8f, 1.4f)), white);
            }
            if (mSecretsFound.count(block->mID) != 0) {
                mSpriteBatch.drawQuad(3, mSecretIconTexture, at(Vector2(6.0f, -0.63f)), angle,
                                      _worldSizeToScreenSize(Vector2(1.4f, 1.4f)), white);
            }
        }
    }
    // The buttons go into the same batch as the captions, so this must stay between the start and
    // the flush in draw.
    mWidgetMgr->drawAll(mSpriteBatch);
}

std::string Screen_LevelList::getBestTimeText(int blockId) const
{
    auto best = mBestTimes.find(blockId);
    return best != mBestTimes.end() ? GameSettings::timeToString(best->second, false) : "-:--.---";
}

void Screen_LevelList::_buttonTouched(MenuBlock* block)
{
    // A second touch before the stack has changed would build another loading screen with another
    // game, so only the first one counts.
    if (mLaunching || block == nullptr) return;
    mLaunching = true;
    _playSound(IS_RELEASE, 1.0f);
    GameSettings::LaunchedGameplayFromScreen = SID_LEVEL_LIST;
    // A copy, because goPlayLevel takes a reference that is not const and replaces the screen that
    // holds the block.
    std::string level = block->mData;
    goPlayLevel(level, false, false);
}

void Screen_LevelList::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (auto it = mReplayButtons.find(widgetId); it != mReplayButtons.end()) {
        MenuBlock* block = it->second;
        GameSettings::BlockMenuRootPosition = block->mDerivedPosition;
        // _addRootBlock reads this shared colour, so the next root it builds takes on the colour
        // of the block chosen here, unless another screen sets it in between.
        GameSettings::BlockMenuRootColor = block->mColor;
        // The browser shows the saved replays of this level, under its caption.
        Screen_ReplayList::mWhereComponent = block->mData;
        Screen_ReplayList::mLevelName = block->mText;
        ScreenManager::replaceAllScreens(new Screen_ReplayList());
    } else if (auto board = mLeaderboardButtons.find(widgetId); board != mLeaderboardButtons.end()) {
        MenuBlock* block = board->second;
        auto* leaderboards = new Screen_LevelLeaderboards();
        // The level is set before the stack changes, so the screen knows which one it shows by the
        // time it is entered.
        leaderboards->setLevelNameKey(block->mData, block->mText);
        DrawOnTop::getInstancePtr()->showHideStarCount(false);
        ScreenManager::replaceAllScreens(leaderboards);
    } else if (widgetId == kBackButtonId) {
        ScreenManager::replaceAllScreens(new Screen_MainMenu());
    }
}

void Screen_LevelList::saveState(Orvane::BinaryWriter& writer)
{
    writer.Write(mLevelPackName);
    writer.Write(mLevelPackDisplayName);
}

void Screen_LevelList::restoreState(Orvane::BinaryReader& reader)
{
    // Both strings must be read in the order in which saveState writes them.
    mLevelPackName = reader.ReadString();
    mLevelPackDisplayName = reader.ReadString();
}

void Screen_LevelList::goPlayLevel(std::string& levelFile, bool ignoreScoring, bool ghostsChosen)
{
    // These settings are static and keep their values from the last run, so each one is set anew;
    // otherwise a level started after a replay would still count as one.
    GameSettings::PlayingReplay = false;
    GameSettings::PlayingAll = false;
    GameSettings::IgnoreScoring = ignoreScoring;
    GameSettings::FreshLevelLoad = true;
    GameSettings::SelectedLevelName = GameSettings::getLevelName(levelFile);
    GameSettings::IsRacingFriendGhost = false;
    GameSettings::SelectedLevel = levelFile;

    const std::string ghostBase =
        GameSettings::UserStoreBasePath + "/GhostReplays/" + Orvane::StringHelper::changeExtension(levelFile, "");
    // No other reader looks for a ghost without its replay: what a keep-aside
    // cut short left of this level's is finished here.
    GhostFileSet::keepAsideRemains(ghostBase);
    // With ghostsChosen the caller's list stays untouched. Otherwise it is emptied even when the
    // player has no ghost file, so that no car from an earlier race drives along.
    if (!ghostsChosen) {
        const std::string path = ghostBase + ".carreplay";
        GameSettings::GhostCarsToLoad.clear();
        if (Orvane::FileHelper::fileExists(path)) {
            GhostCarDescription ghost;
            ghost.mLocal = true;
            ghost.mFile = path;
            ghost.mName = GameSettings::UserName;
            GameSettings::GhostCarsToLoad.push_back(ghost);
        }
    }

    auto* loading = new Screen_Loading();
    // The loading screen owns both from here and later pushes them in this order, which puts the
    // countdown on top of the game.
    loading->setLoadScreens({new Screen_Game(), new Screen_Countdown()});
    ScreenManager::replaceAllScreens(loading);
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

bool Screen_LevelList::goPlayNextPlaythroughLevel(std::string levelFile)
{
    const std::string& file = levelColumn(QuivoConstant::Filename);
    const std::string& unlocked = unlockedColumn();

    // Names of fewer than three characters, the empty one included, count as no name and go on to
    // the five rules below.
    if (levelFile.size() >= 3) {
        SQLStatement st(GameSettings::Database, playOrderQuery({file, unlocked}));
        if (!st.isPrepared()) {
            Orvane::Log::error("DATABASE QUERY ERROR! (1)");
            return false;
        }
        bool found = false;
        while (st.nextRow()) {
            // The test comes before the comparison, so it acts on the row after the match: with
            // rows A, B, C and levelFile B, the row of B sets found and the next pass starts C.
            // After the last level, or for an unknown name, the loop runs out and nothing starts.
            if (found) {
                // A locked successor ends the search; later packs are not tried.
                if (st.columnInt(1) == 0) return false;
                std::string next = st.columnText(0);
                goPlayLevel(next, false, false);
                return true;
            }
            found = st.columnText(0) == levelFile;
        }
        return false;
    }

    const std::string& finished = levelColumn(QuivoConstant::TimesFinished);
    const std::string& secret = levelColumn(QuivoConstant::TimesSecretFound);
    const std::string& best = levelColumn(QuivoConstant::BestTime);
    const std::string& three = levelColumn(QuivoConstant::ThreeStarTime);

    // 1: never finished and its secret never found.
    if (startFirstMatching({file, finished, secret, unlocked}, 1,
                           [](const SQLStatement& st) { return st.columnInt(1) == 0 && st.columnInt(2) == 0; })) {
        return true;
    }
    // 2: never finished.
    if (startFirstMatching({file, finished, secret, unlocked}, 2,
                           [](const SQLStatement& st) { return st.columnInt(1) == 0; })) {
        return true;
    }
    // 3: finished without three stars.
    if (startFirstMatching({file, best, three, unlocked}, 3,
                           [](const SQLStatement& st) { return st.columnDouble(1) > st.columnDouble(2); })) {
        return true;
    }
    // 4: its secret not found yet.
    if (startFirstMatching({file, secret, unlocked}, 4, [](const SQLStatement& st) { return st.columnInt(1) <= 0; })) {
        return true;
    }

    // 5: any level of an unlocked pack, at random.
    SQLStatement st(GameSettings::Database, playOrderQuery({file, unlocked}));
    if (!st.isPrepared()) {
        Orvane::Log::error("DATABASE QUERY ERROR! (4)");
        return false;
    }
    std::vector<std::string> files;
    while (st.nextRow()) {
        if (st.columnInt(1) != 0) files.push_back(st.columnText(0));
    }
    // Without this test the remainder below would divide by zero when no pack is unlocked.
    if (files.empty()) return false;
    // The remainder keeps the index in range: a random 7 with 3 files picks index 1.
    std::string pick = files[static_cast<std::size_t>(std::rand()) % files.size()];
    goPlayLevel(pick, false, false);
    return true;
}

int Screen_LevelList::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return kBackButtonId;
    default: return kNoButton;
    }
}

} // namespace Plonko
