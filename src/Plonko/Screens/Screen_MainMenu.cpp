/*
 * Builds a menu of hanging physics blocks from a database table and turns taps on them into screen
 * changes, level starts and platform messages. enter asks the platform for the login state, reads
 * the table, builds the widgets, then chooses between the story tour and the plain menu. Each
 * update first does any pending rebuild, then runs the base menu and the camera-driven extras.
 * Platform replies come in through messageRx, sometimes while the request is still being sent, so
 * requests must precede the code that uses their answers. Block pointers are shared by the
 * columns, pack data and unlock queue, and are dropped together on a rebuild.
 */
#include "Plonko/Screens/Screen_MainMenu.h"

#include <algorithm>
#include <cstdio>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsMainMenuEvent.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_NotifyNewsTickerStrings.h"
#include "Plonko/Message_SendRecommendEmail.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

// Factor for the red, green and blue of a locked pack's block; alpha stays at 255. A channel of
// 100 becomes 30.
constexpr float kLockedDim = 0.3f;
// The column the camera starts at on the first entry of a run, and the ones
// a tablet's top padding blends between.
constexpr std::size_t kPaddingFromColumn = 6;
constexpr std::size_t kReadColumns = 8;
// Between two tries at a menu table that could not be read: each meets the
// other program's lock at once (the wait was had), and one finds it gone.
constexpr float kMenuRetrySeconds = 2.0f;
constexpr const char* kSocialPageURL = "https://www.facebook.com/plonko3";
// Both zooms are multiplied in enter by the same tablet factor as the camera width, so their ratio
// is the same on phones and tablets.
constexpr float kZoomWide = 1.85f;
constexpr float kZoomClose = 1.2f;
// The hidden buttons that start a secret level: their size in design pixels
// and where they hang in the menu's world.
const Vector2 kSecretButtonSize(16.0f, 8.0f);
// One row per hidden button. The widget id is also the key in mSecretLevels, so it must be unique
// and differ from kTickerWidgetId, which handleEvent tests first. The scene is a file name inside
// ScenesCompiled.
struct SecretButton {
    int widgetId;
    const char* scene;
    Vector2 worldPosition;
};
const SecretButton kSecretButtons[] = {
    {1, "Three.scene", Vector2(300.0f, -8.0f)},
};


// A reply may reach messageRx before this returns, so members that messageRx writes can have
// changed after the call.
void send(const Orvane::Message& message)
{
    Orvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

// For messages that are nothing but an id. They go out in the category this screen itself listens
// to.
void sendPlain(QuivoConstant::PlonkoMessageID id)
{
    send(Orvane::Message(Orvane::MC_PLATFORM, id));
}

} // namespace

// Static, because the menu object is replaced whenever the whole stack is: a member would start
// afresh on each return to the menu.
bool Screen_MainMenu::mFirstLaunch = true;
bool Screen_MainMenu::mShownStory = false;

Screen_MainMenu::Screen_MainMenu()
    : Screen_MenuBase(static_cast<int>(kScreenId)), Orvane::MessageReceiver(Orvane::MC_PLATFORM)
{
}

Screen_MainMenu::~Screen_MainMenu() = default;

// The order matters here: the login request comes before the table is read, the table before
// column positions are asked for, and the widgets before the ticker is shown or hidden.
void Screen_MainMenu::enter()
{
    Screen_MenuBase::enter();
    mHelpGraphicTime = 0.0f;
    mLetterboxAlpha = 0;
    mLetterboxCarry = 0.0f;
    mUnlockIndex = -1;
    mUnlockSlideTimer = 0.0f;
    mUnlockTimer = 0.0f;
    mZoomProgress = 2.0f;
    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    mStarIcon = loadTexture("Content/Textures/UI/one_star_square.png");
    mSecretIcon = loadTexture("Content/Textures/UI/secret_icon.png");
    mLockIcon = loadTexture("Content/Textures/UI/lock.png");
    mSocialLogo = loadTexture("Content/Textures/UI/f_logo.png");

    const float tablet = Orvane::PlatformManager::isTabletPlatform() ? kTabletCameraFactor : 1.0f;
    mCamSize.X = kCameraWidth * tablet;
    mZoomWide = kZoomWide * tablet;
    mZoomClose = kZoomClose * tablet;
    // The height follows from the width already scaled for tablets: at an aspect of 1.5, a width
    // of 30 gives a height of 20.
    mCamSize.Y = mCamSize.X / mScreenAspect;

    // The platform answers both at once, inside the send.
    sendPlain(QuivoConstant::MID_SOCIAL_LOGIN_STATE_REQUEST);
    // Reads mFacebookLoggedIn to decide whether the logout block is built, so the login reply has
    // to be in by now. The column positions used further down exist only after this call.
    _loadMenu();
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) {
        sounds->playMusic(0);
        sounds->pushVolumeSettings();
    }
    // Finds the ticker box and settles mTickerEmpty, both of which the show or hide choice at the
    // end of enter depends on.
    _buildUI();
    Orvane::AchievementManager::getInstancePtr()->sendAchievementsToPlatform();
    sendPlain(QuivoConstant::MID_NETWORK_STATUS_REQUEST);

    _offerRatePrompt();

    DrawOnTop::getInstancePtr()->updateStarCount(-1);
    DrawOnTop::getInstancePtr()->showHideStarCount(true);
    mIgnoreTouch = false;

    // Half a column spacing left of the play column. With that column's root at 7 * 30 = 210 the
    // threshold is 195, midway to column 6; without a play column it is -15.
    mStarCountThreshold = _columnX(kPlayColumn, 0.0f) - 15.0f;
    if (GameSettings::LaunchCount > 1 || mShownStory) {
        mShowFingerHint = false;
        // The tour branch leaves this flag set, so the first plain entry after a tour still gets
        // the camera move.
        if (mFirstLaunch) {
            mFirstLaunch = false;
            // The run's first plain entry opens on the play column, from the
            // story side where a run (or the tour) leaves the camera. A view
            // the player has already taken past the story, to the garage or
            // My Sounds and back, or that the suspend file kept, stays as the
            // shared camera has it.
            if (mCamPos.X < mStarCountThreshold) mCamPos.X = _columnX(kPlayColumn, mCamPos.X);
        }
        mTourStep = kNoTour;
    } else {
        // Set as the tour starts, not when it ends: coming back to the menu later in the same run
        // takes the plain branch even while LaunchCount is still 1.
        mShownStory = true;
        mShowFingerHint = true;
        mFingerHintTimer = -3.0f;
        mFingerCurveX = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/SlideFingerX.xml");
        mFingerCurveY = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/SlideFingerY.xml");
        mTourTimer = 0.0f;
        mTourStep = 0;
        mInputEnabled = false;
    }

    // Must stay below the branch that may move the camera, since the starting side decides what is
    // visible. Left of the threshold the star count and ticker are hidden, the ticker without a
    // slide; on the other side the ticker slides in. An empty ticker is left alone because
    // _buildUI has already hidden it.
    if (mCamPos.X < mStarCountThreshold) {
        DrawOnTop::getInstancePtr()->showHideStarCount(false);
        if (!mTickerEmpty) _showHideTicker(false, false);
    } else if (!mTickerEmpty) {
        _showHideTicker(true, true);
    }
    // Makes the first update see no camera movement since the previous frame.
    mPrevCamPos = mCamPos;
    mTickerShowCurve = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/StarCountEnter.xml");
    mTickerHideCurve = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/StarCountExit.xml");
    _loadHelpGraphicCurves();
    GameSettings::uploadQueuedGhost();
}

// Rebuilds the widgets from scratch. The layout must be loaded before the news request, as the
// reply looks the ticker box up by its id.
void Screen_MainMenu::_buildUI()
{
    mWidgetMgr->clearAndDestroyAllWidgets();
    // The box it pointed to has just been destroyed. Staying null until the end of this method
    // also tells messageRx not to slide the ticker yet.
    mTicker = nullptr;
    loadLayout("/Data/SN_MainMenu.xml", mWidgetMgr);
    // The new box holds no texts until the platform sends some (at once, when
    // it has them): until then it is empty and stays hidden.
    mTickerEmpty = true;
    // When the reply comes inside this call, messageRx fills the box and sets mTickerEmpty but
    // starts no slide, because mTicker is still null. The slide is left to enter, after the
    // resting position has been stored.
    sendPlain(QuivoConstant::MID_NEWS_TICKER_REQUEST);

    mSecretLevels.clear();
    // Converts design pixels to screen pixels: with a conversion of 2 on both axes, 16 by 8
    // becomes 32 by 16.
    const Vector2 size(kSecretButtonSize.X * Orvane::ScreenCoord::sResConvert.X,
                       kSecretButtonSize.Y * Orvane::ScreenCoord::sResConvert.Y);
    for (const SecretButton& secret : kSecretButtons) {
        // A secret level the game was built without gets no button.
        const std::string scene = GameSettings::ContentBasePath + "/ScenesCompiled/" + secret.scene;
        if (!Orvane::FileHelper::fileExists(scene)) {
            Orvane::Log::infof("no secret level %s: its button is left out", secret.scene);
            continue;
        }
        // Starts at -300, -300, away from the visible area, until update places it from its world
        // position.
        auto* button = new Orvane::Widget_PushButton(secret.widgetId, Vector2(-300.0f, -300.0f), size,
                                                     loadTexture("Content/Textures/UI/happycloud.png"), false);
        mWidgetMgr->addWidget(button, 1);
        // Only buttons that were really made are entered, so update and handleEvent pass over a
        // level whose scene file is absent.
        mSecretLevels[secret.widgetId] = SecretLevelInfo{secret.scene, secret.worldPosition};
    }

    // Null when the layout has no widget with this id or has one of another type; the menu then
    // runs without a ticker.
    mTicker = dynamic_cast<Orvane::Widget_MovingTextBox*>(mWidgetMgr->getWidget(kTickerWidgetId));
    if (mTicker != nullptr) {
        // Taken before any slide can move the box, so it is the resting position from the layout.
        mTickerBasePos = mTicker->getPosition();
        if (mTickerEmpty) mTicker->setVisible(false);
    }
}

// The X of the column's first block as it currently stands, or the fallback when the column does
// not exist. Passing the camera's own X as fallback therefore leaves the camera in place.
float Screen_MainMenu::_columnX(std::size_t column, float fallback) const
{
    const MenuBlock* root = _columnRoot(column);
    return root != nullptr ? root->mDerivedPosition.X : fallback;
}

void Screen_MainMenu::exit() {}

void Screen_MainMenu::regainedTop()
{
    Screen_MenuBase::regainedTop();
    // The star count stays hidden while packs are still queued for unlocking.
    DrawOnTop::getInstancePtr()->showHideStarCount(mUnlockQueue.empty());
    mIgnoreTouch = false;
}

Screen_MainMenu::MenuBlock* Screen_MainMenu::_columnRoot(std::size_t column) const
{
    // The emptiness test is needed as well as the range test, because front() on an empty vector
    // is undefined.
    return column < mColumns.size() && !mColumns[column].empty() ? mColumns[column].front() : nullptr;
}

// Runs one query per column number, from 0 upwards, until a number yields no block; a gap in the
// numbering thus ends the menu. Column n is placed at X = 30 * n and its rows at Y = 0, -3.57,
// -7.14 and so on. Field names are joined into the text because a placeholder can stand only for a
// value, here the column number.
void Screen_MainMenu::_loadMenu()
{
    using QuivoConstant::MainMenuInfoFieldNames;
    const std::string& columnField = MainMenuInfoFieldNames[0];
    const std::string sql = "SELECT " + MainMenuInfoFieldNames[2] + ", " + MainMenuInfoFieldNames[3] + ", " +
                            MainMenuInfoFieldNames[4] + ", " + MainMenuInfoFieldNames[5] +
                            " FROM MainMenuInfo WHERE " + columnField + "=? ORDER BY " + MainMenuInfoFieldNames[1] +
                            " DESC";
    bool boxEmpty = true;
    // Cleared before reading, so a successful read ends the retries, while another failure sets
    // the flag again and waits the full interval.
    mMenuUnread = false;
    mMenuRetryTimer = 0.0f;
    for (int n = 0;; ++n) {
        SQLStatement st(GameSettings::Database, sql, n);
        if (!st.isPrepared()) {
            Orvane::Log::errorf("Database error: %s", st.getErrorMessage().c_str());
            // Only a failure before the first column counts as unread. If a later column fails,
            // the columns already built are kept and no retry is planned.
            mMenuUnread = mColumns.empty();
            break;
        }
        Vector2 position(kColumnSpacing * static_cast<float>(n), 0.0f);
        MenuBlock* parent = nullptr;
        int count = 0;
        while (st.nextRow()) {
            if (st.columnCount() != 4) continue;
            int id = st.columnInt(0);
            // A skipped row leaves no gap: position and count advance only after a block has been
            // built.
            if (id == BA_SOCIAL_LOGOUT && !mFacebookLoggedIn) continue;
            const std::string name = st.columnIsNull(1) ? std::string() : st.columnText(1);
            const std::string data = st.columnIsNull(2) ? std::string("NONE") : st.columnText(2);
            const std::string colour = st.columnIsNull(3) ? std::string("X") : st.columnText(3);
            // The column is added with its first accepted row, so a number without usable rows
            // leaves no empty column behind. _addMenuBlock puts the block into the last column and
            // relies on this having happened.
            if (count == 0) mColumns.emplace_back();
            const bool fixed = id == BA_DECORATION || id == BA_CAPTION;
            MenuBlock* block = _addMenuBlock(name, data, id, position, fixed ? kFixedMass : kHangingMass, parent);
            // Done after the mass was picked from the original id. A tap on the block then ends in
            // the default case of _buttonTouched.
            if (id == BA_DECORATION) block->mID = BA_PLAIN;
            // Captions come from the help pictures' table, which ends at its seventh entry.
            if (id == BA_CAPTION && n >= kHelpGraphicCount)
                Orvane::Log::warningf("the menu table has a caption block in column %d; captions stop at column %d",
                                      n, kHelpGraphicCount - 1);
            int r = 0;
            int g = 0;
            int b = 0;
            // A null colour was read as X, fails this test and keeps the colour chosen by
            // _addMenuBlock. A valid triple replaces that colour, even the dimmed one of a locked
            // pack. Values are clamped, so "255 300 -5" gives 255, 255, 0.
            if (colour.size() > 3 && std::sscanf(colour.c_str(), "%d %d %d", &r, &g, &b) == 3) {
                block->mColor = Orvane::Color(static_cast<unsigned char>(std::clamp(r, 0, 255)),
                                              static_cast<unsigned char>(std::clamp(g, 0, 255)),
                                              static_cast<unsigned char>(std::clamp(b, 0, 255)), 255);
            }
            // The box starts as the first block's own bounds; growing it from a default box could
            // wrongly take in the origin.
            if (boxEmpty) {
                mMenuBox = block->mAABB;
                boxEmpty = false;
            } else {
                mMenuBox.expandToInclude(block->mAABB.Min);
                mMenuBox.expandToInclude(block->mAABB.Max);
            }
            // The next row hangs from this block, which is why the query returns the top row
            // first.
            parent = block;
            position.Y -= kRowSpacing;
            ++count;
        }
        // Not one column read: no menu to play from, so it is read again.
        if (st.failed() && mColumns.empty()) mMenuUnread = true;
        if (count == 0) break;
    }
    if (mMenuUnread) Orvane::Log::warning("the menu could not be read: it is read again in a moment");
    // The camera start and the tablet padding read columns 6 and 7: a shorter
    // table keeps the camera where it is rather than reading past the end.
    if (mColumns.size() < kReadColumns)
        Orvane::Log::warningf("the menu table has %d columns; the menu reads %d", static_cast<int>(mColumns.size()),
                              static_cast<int>(kReadColumns));
    if (!boxEmpty) {
        const float height = mMenuBox.Max.Y - mMenuBox.Min.Y;
        // The lower limit lies one further menu height below the lowest block: a menu from Y = 0
        // down to -20 gets a limit of -40. The other sides end at the menu's own bounds.
        mWorld->setWorldLimits(Vector2(mMenuBox.Min.X, mMenuBox.Min.Y - height), mMenuBox.Max);
    }
}

// Creates a block in the last column, hung from the parent, or as the column's root when the
// parent is null. The name is a text key that is looked up here. Pack and progress blocks also get
// their counts stored in mLevelPackInfo.
Screen_MainMenu::MenuBlock* Screen_MainMenu::_addMenuBlock(const std::string& name, const std::string& data, int id,
                                                           Vector2 position, float massPerPoint, MenuBlock* parent)
{
    auto* block = new MenuBlock(Orvane::TextManager::getString(name), data, id, position, mBlockShape, mWorld,
                                massPerPoint, kEdgeSpringK, kEdgeSpringDamp, parent);
    addBlock(static_cast<int>(mColumns.size()) - 1, block, parent);
    block->mColor = QuivoConstant::MenuBlockStandardLevelColor;
    if (id != BA_LEVEL_PACK && id != BA_PROGRESS) return block;

    LevelListBlockInfo info;
    if (id == BA_PROGRESS) {
        // The progress block's data is a condition written by the menu table's author.
        info.levelCount = GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery(
            data, info.finishedCount, info.starCount, info.secretCount);
    } else {
        // The pack name is bound to the placeholder rather than joined into the text, so a quote
        // in a name stays part of the name.
        info.levelCount = GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery(
            QuivoConstant::LevelInfoFieldNames[QuivoConstant::PackName] + "=? ORDER BY " +
                QuivoConstant::LevelInfoFieldNames[QuivoConstant::Difficulty] + " ASC",
            {data}, info.finishedCount, info.starCount, info.secretCount);
        int totalStars = 0;
        info.locked = GameSettings::getLockedStatusForLevelPack(data, info.starsRequired, totalStars);
        if (info.locked) {
            // A pack still marked locked although its stars suffice is queued for the unlock
            // presentation, and is drawn locked until then. With 30 required, a total of 32 queues
            // it and a total of 25 does not.
            if (info.starsRequired <= totalStars) {
                Orvane::Log::infof("GO UNLOCK LEVELPACK --> %s", data.c_str());
                mUnlockQueue.push_back(block);
            }
            const Orvane::Color& c = QuivoConstant::MenuBlockStandardLevelColor;
            block->mColor = Orvane::Color(static_cast<unsigned char>(c.R * kLockedDim),
                                          static_cast<unsigned char>(c.G * kLockedDim),
                                          static_cast<unsigned char>(c.B * kLockedDim), 255);
        } else if (info.starCount == 3 * info.levelCount) {
            block->mColor = QuivoConstant::MenuBlockLevelPack3Star;
        } else if (info.finishedCount == info.levelCount) {
            block->mColor = QuivoConstant::MenuBlockLevelPackComplete;
        }
    }
    // The key is the block's address, so the entry must go before the block does;
    // _reloadMenuBlocks sees to that.
    mLevelPackInfo[block] = info;
    return block;
}

// Drops the pack data, unlock queue and touched block first, since they hold pointers to the
// blocks that _clearBlocks removes. Widgets are not rebuilt.
void Screen_MainMenu::_reloadMenuBlocks()
{
    mLevelPackInfo.clear();
    mUnlockQueue.clear();
    mTouchedBlock = nullptr;
    _clearBlocks();
    _loadMenu();
}

void Screen_MainMenu::update(float dt, bool isTop)
{
    // The timer advances only while the menu is unread, as the first test cuts the expression
    // short. _loadMenu resets it, so tries are at least two seconds apart.
    if (mMenuUnread && (mMenuRetryTimer += dt) >= kMenuRetrySeconds) mReloadBlocks = true;
    // Rebuilding happens here, before anything in this frame uses a block, rather than at the
    // moment it is asked for.
    if (mReloadBlocks) {
        _reloadMenuBlocks();
        mReloadBlocks = false;
    }
    mHelpGraphicTime += dt;
    _updateZoom(dt);
    Screen_MenuBase::update(dt, isTop);
    if (!mUnlockQueue.empty()) _updateUnlockLevelPresentation(dt);
    // The hidden buttons ride with the camera like blocks.
    for (const auto& [id, level] : mSecretLevels) {
        if (Orvane::Widget* button = mWidgetMgr->getWidget(id)) button->setPosition(_worldToScreen(level.worldPosition));
    }
    _updateTour(dt);
    _updateFingerHint(dt);
    _updateTabletCamera();
    _updateStarCountSide();
    _updateTickerSlide(dt);
    _updateLetterbox(dt);
    // Stored last, so throughout the next update it still holds the position this frame ended
    // with.
    mPrevCamPos = mCamPos;
}

// Input has two routes and both are closed: the flag stops blocks in _buttonTouched, and the
// inactive manager stops widgets. Clearing the fingers drops touches already in progress.
void Screen_MainMenu::_beginTransition()
{
    mIgnoreTouch = true;
    mWidgetMgr->setActive(false);
    mWidgetMgr->_clearFingers();
}

// Reopens both routes when a transition came to nothing and the menu stays.
void Screen_MainMenu::_endTransition()
{
    mIgnoreTouch = false;
    mWidgetMgr->setActive(true);
}

// Hands the target over to the loading screen, which owns it until its preload is done; callers
// must not keep or delete it.
void Screen_MainMenu::_replaceStackWithLoading(PlonkoScreen* target)
{
    auto* loading = new Screen_Loading();
    loading->setLoadScreens({target});
    ScreenManager::replaceAllScreens(loading);
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

// With 30 stars required and 25 collected, the first line is filled with 5 and 30 and the second
// with 5.
void Screen_MainMenu::_showLockedDialogue(const LevelListBlockInfo& info)
{
    const int required = info.starsRequired;
    const int missing = required - GameSettings::getTotalStarCount();
    auto* dialogue = new Screen_DialogueBox();
    dialogue->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
    // Packs may replace these texts: they are filled, never used as formats.
    dialogue->setText(
        Orvane::TextFormat::format(Orvane::TextManager::getString("LEVELPACK_LOCKED_LINE1"), {missing, required}),
        Orvane::TextFormat::format(Orvane::TextManager::getString("LEVELPACK_LOCKED_LINE2"), {missing}));
    ScreenManager::prepPushScreen(dialogue);
    ScreenManager::flushPrepScreens();
}

void Screen_MainMenu::_openLevelPack(MenuBlock* block)
{
    _beginTransition();
    auto* list = new Screen_LevelList();
    // These are static members of the list screen, so they are set before it goes on the stack.
    // The block's data is the pack name used in queries, its text the translated name.
    Screen_LevelList::mLevelPackName = block->mData;
    Screen_LevelList::mLevelPackDisplayName = block->mText;
    ScreenManager::replaceAllScreens(list);
}

bool Screen_MainMenu::_isChoice(const MenuBlock* block) const
{
    return Screen_MenuBase::_isChoice(block) && block->mID != BA_DECORATION;
}

// Searches the columns from left to right and each from the top, and returns the first play block,
// or null when the table has none.
Screen_MenuBase::MenuBlock* Screen_MainMenu::_mainBlock()
{
    for (auto& column : mColumns) {
        for (MenuBlock* block : column) {
            if (block->mID == BA_PLAY) return block;
        }
    }
    return nullptr;
}

// Cases that end in break fall through to the release sound at the bottom, even when the block
// does nothing. A touch during a transition is dropped before the analytics message is sent.
void Screen_MainMenu::_buttonTouched(MenuBlock* block)
{
    if (block == nullptr || mIgnoreTouch) return;
    send(Message_AnalyticsMainMenuEvent(block->mText, block->mID));

    switch (block->mID) {
    case BA_OPTIONS:
        ScreenManager::prepPushScreen(new Screen_Options());
        ScreenManager::flushPrepScreens();
        DrawOnTop::getInstancePtr()->showHideStarCount(false);
        break;
    case BA_PLAY:
        _beginTransition();
        GameSettings::LaunchedGameplayFromScreen = SID_MAIN_MENU;
        // False means no level was started: the menu stays on screen, so its input has to be
        // reopened.
        if (!Screen_LevelList::goPlayNextPlaythroughLevel(std::string())) _endTransition();
        break;
    case BA_PLAY_LEVEL: {
        _beginTransition();
        GameSettings::LaunchedGameplayFromScreen = SID_MAIN_MENU;
        // Copied out first, so the name does not depend on the block outliving the call.
        std::string level = block->mData;
        Screen_LevelList::goPlayLevel(level, false, false);
        break;
    }
    case BA_ACHIEVEMENTS:
        _beginTransition();
        _replaceStackWithLoading(new Screen_Achievements());
        break;
    case BA_GARAGE:
        _beginTransition();
        _replaceStackWithLoading(new Screen_CarChooser());
        break;
    case BA_MY_SOUNDS:
        _beginTransition();
        _replaceStackWithLoading(new Screen_MySounds());
        break;
    case BA_RECOMMEND:
        send(Message_SendRecommendEmail(GameSettings::UserName));
        break;
    // The shell opens these pages and the cross-promotion screen.
    case BA_PROFILE:
        sendPlain(QuivoConstant::MID_SHOW_USER_PROFILE);
        break;
    case BA_NEWS:
        sendPlain(QuivoConstant::MID_SHOW_NEWS);
        break;
    case BA_MORE_GAMES:
        sendPlain(QuivoConstant::MID_SHOW_MORE_GAMES);
        break;
    case BA_LEVEL_PACK: {
        auto it = mLevelPackInfo.find(block);
        if (it == mLevelPackInfo.end()) {
            Orvane::Log::error("ERROR! no LevelListBlockInfo for level pack block!");
            return;
        }
        if (it->second.locked) _showLockedDialogue(it->second);
        else _openLevelPack(block);
        break;
    }
    case BA_SOCIAL_PAGE:
        send(Message_SendURL(kSocialPageURL, QuivoConstant::MID_OPEN_URL));
        break;
    case BA_SOCIAL_LOGOUT:
        sendPlain(QuivoConstant::MID_SOCIAL_LOGOUT);
        // Only a request: the touched block is still in use here, so the rebuild waits for the
        // next update. That rebuild shows or omits the logout block by the login state known at
        // that time.
        mReloadBlocks = true;
        break;
    default:
        // Plain and progress blocks.
        break;
    }
    _playSound(IS_RELEASE, 1.0f);
}

// On tablets the factor rises from 2 to 3 as the camera moves from column 6 to column 7. With the
// roots at 180 and 210, a camera at 195 gives 2.5. The roots' current positions are used, so the
// test for x7 <= x6 also prevents a division by zero.
float Screen_MainMenu::_getTopPaddingFactor()
{
    if (!Orvane::PlatformManager::isTabletPlatform()) return 2.0f;
    const MenuBlock* from = _columnRoot(kPaddingFromColumn);
    const MenuBlock* to = _columnRoot(kPlayColumn);
    if (from == nullptr || to == nullptr) return 2.0f;
    const float x6 = from->mDerivedPosition.X;
    const float x7 = to->mDerivedPosition.X;
    if (mCamPos.X <= x6 || x7 <= x6) return 2.0f;
    if (mCamPos.X >= x7) return 3.0f;
    return 2.0f + (mCamPos.X - x6) / (x7 - x6);
}

bool Screen_MainMenu::_followsRootPositioning()
{
    return false;
}

void Screen_MainMenu::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_MainMenu::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

// The ticker is tested first and acts like the news block. Ids that are neither the ticker nor a
// secret button are ignored.
void Screen_MainMenu::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (widgetId == kTickerWidgetId) {
        sendPlain(QuivoConstant::MID_SHOW_NEWS);
        return;
    }
    auto secret = mSecretLevels.find(widgetId);
    if (secret != mSecretLevels.end()) _playSecretLevel(secret->second);
}

void Screen_MainMenu::_playSecretLevel(const SecretLevelInfo& level)
{
    GameSettings::LaunchedGameplayFromScreen = SID_MAIN_MENU;
    std::string scene = level.sceneFile;
    // A secret level is played for fun: its score is not kept.
    Screen_LevelList::goPlayLevel(scene, true, false);
    mWidgetMgr->setActive(false);
    mWidgetMgr->_clearFingers();
}

// Can run in the middle of enter or _buildUI, so it must cope with a half-built screen. A message
// whose type does not match its id changes no stored state.
bool Screen_MainMenu::messageRx(const Orvane::Message& msg)
{
    switch (msg.getID()) {
    case QuivoConstant::MID_NOT_SIGNED_IN: {
        auto* dialogue = new Screen_DialogueBox();
        dialogue->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
        dialogue->setText(Orvane::TextManager::getString("GAME_CENTER_SIGN_IN_NOTIFICATION_LINE1"),
                          Orvane::TextManager::getString("GAME_CENTER_SIGN_IN_NOTIFICATION_LINE2"));
        ScreenManager::prepPushScreen(dialogue);
        ScreenManager::flushPrepScreens();
        return true;
    }
    case QuivoConstant::MID_NETWORK_STATUS:
        if (const auto* status = dynamic_cast<const Message_NotifyNetworkConnection*>(&msg))
            mNetworkAvailable = status->mNetworkReachable;
        return true;
    case QuivoConstant::MID_NEWS_TICKER_STRINGS: {
        const auto* news = dynamic_cast<const Message_NotifyNewsTickerStrings*>(&msg);
        // Looked up by id instead of through mTicker, which is still null when the reply arrives
        // during _buildUI.
        auto* box = dynamic_cast<Orvane::Widget_MovingTextBox*>(mWidgetMgr->getWidget(kTickerWidgetId));
        if (news == nullptr || box == nullptr) return true;
        box->clearText();
        for (const std::string& line : news->mStrings) box->addString(line);
        mTickerEmpty = news->mStrings.empty();
        if (mTicker != nullptr) {
            // Running out of texts slides the box away, while new texts slide it in only if it is
            // hidden; fresh news for a visible ticker does not restart the slide.
            if (mTickerEmpty) _showHideTicker(false, true);
            else if (!mTickerShown) _showHideTicker(true, true);
        }
        return true;
    }
    case QuivoConstant::MID_SOCIAL_LOGIN_STATE:
        if (const auto* login = dynamic_cast<const Message_NotifyFacebookLogin*>(&msg))
            mFacebookLoggedIn = login->mLoggedIn;
        // The state is stored, yet the result is the same false as for messages this screen does
        // not handle.
        return false;
    default:
        return false;
    }
}

} // namespace Plonko
