/*
 * Shows the ranked times for one level, switches between everybody's list and the friends' list,
 * and lets the player download another player's ghost car and race it. enter builds the widgets
 * and broadcasts a request; messageRx stores the answer and builds the rows, and the toggle later
 * rebuilds them from that stored answer without asking again. Two pending flags decide whether a
 * list or a ghost that arrives is still wanted, and update times both waits out. The level key has
 * to be set or restored before enter, because the request carries it.
 */
#include "Plonko/Screens/Screen_LevelLeaderboards.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/World/GhostCar.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;
namespace QC = QuivoConstant;

namespace {

const char* const kGhostButtonTexture = "Content/Textures/UI/raceghost.png";
const char* const kDividerTexture = "Content/Textures/UI/divider.png";
const std::string kUnauthorizedCode = "100";
// Built from the constant above, so it has to stay below it: objects in one source file are
// initialised in the order of their definitions.
const std::string kErrorCodeTail = "(Error Code: " + kUnauthorizedCode + ")";


// The measures of the rows: fractions of the screen, except the ghost button in millimetres.
struct RowLayout {
    // X values and widths are multiplied by the screen width, Y values and heights by the screen
    // height.
    float firstY, spacing;
    float rankX, rankW, rankH;
    float nameX, nameW, nameH;
    float timeX, timeW, timeH;
    float ghostX, ghostMM;
    const char* font;
};

// The values are positional and must follow the field order of RowLayout. On a tablet the third
// row sits at 0.22 + 2 * 0.1 = 0.42 of the screen height, on a phone at 0.28 + 2 * 0.18 = 0.64.
const RowLayout kTabletRows{0.22f, 0.1f, 0.17f, 0.07f, 0.05f, 0.4f, 0.35f, 0.05f, 0.65f, 0.12f, 0.05f,
                            0.77f, 10.0f, "title"};
const RowLayout kPhoneRows{0.28f, 0.18f, 0.09f, 0.11f, 0.1f, 0.35f, 0.35f, 0.1f, 0.68f, 0.22f, 0.1f,
                           0.85f, 6.0f, "normal"};

} // namespace

bool Screen_LevelLeaderboards::isUnauthorizedAnswer(const std::string& failureText)
{
    // The backend's failures read "Error: <status> (Error Code: <code>)"; a
    // bare code is taken as well.
    if (failureText == kUnauthorizedCode) return true;
    // Without this check the unsigned subtraction below would wrap around for a short text, and
    // compare would throw.
    if (failureText.size() < kErrorCodeTail.size()) return false;
    // Only the end of the text counts: "Error: 403 (Error Code: 100)" has 28 characters and the
    // tail 17, so the comparison starts at 11 and matches. A code of 1100 does not match, since
    // the tail includes the words before the number.
    return failureText.compare(failureText.size() - kErrorCodeTail.size(), kErrorCodeTail.size(), kErrorCodeTail) == 0;
}

Screen_LevelLeaderboards::Screen_LevelLeaderboards()
    : PlonkoScreen(kScreenId), Orvane::MessageReceiver(Orvane::MC_PLATFORM)
{
}

Screen_LevelLeaderboards::~Screen_LevelLeaderboards() = default;

// May be called before the layout is loaded: the title is then skipped and _buildUI fills it in. A
// new key does not send a new request by itself.
void Screen_LevelLeaderboards::setLevelNameKey(const std::string& levelKey, const std::string& displayName)
{
    mLevelKey = levelKey;
    mLevelDisplayName = displayName;
    updateLevelNameLabel();
}

// Ignores case, and takes any text other than "global", an empty one included, as the friends'
// list. Rows that are already built stay as they are.
void Screen_LevelLeaderboards::setState(const std::string& list)
{
    std::string lower = list;
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    mListKey = lower == "global" ? LK_EVERYBODY : LK_FRIENDS;
    _updateToggleState();
}

void Screen_LevelLeaderboards::updateLevelNameLabel()
{
    auto* title = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_TITLE));
    if (title == nullptr) return;
    // Emptied first, so that a repeated call replaces the name instead of adding a line to it.
    title->clearText();
    title->addTextLine(mLevelDisplayName);
}

void Screen_LevelLeaderboards::_updateToggleState()
{
    // On means everybody, the same mapping that handleEvent uses to read the toggle back. A
    // missing widget or one of another type is skipped.
    if (auto* toggle = dynamic_cast<Orvane::Widget_Toggle*>(mWidgetMgr->getWidget(W_TOGGLE)))
        toggle->setOn(mListKey == LK_EVERYBODY);
}

void Screen_LevelLeaderboards::enter()
{
    Orvane::GameScreen::enter();
    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    // Has to come before the request, which shows the spinner that _buildUI looks up.
    _buildUI();
    _requestLeaderboard();
}

void Screen_LevelLeaderboards::_buildUI()
{
    loadLayout("/Data/SN_LevelLeaderboards.xml", mWidgetMgr);
    updateLevelNameLabel();
    _updateToggleState();
    // Kept so that update need not search for it each frame. It can be null, and its users check
    // for that.
    mSpinner = mWidgetMgr->getWidget(W_SPINNER);
}

void Screen_LevelLeaderboards::_requestLeaderboard()
{
    // The flag is set before the message goes out, so even an answer delivered from within
    // messageTx would be accepted.
    mRequestPending = true;
    mRequestTimer = 0.0f;
    _showHideProgressSpinner(true);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_RequestLeaderboardForLevel(mLevelKey));
}

void Screen_LevelLeaderboards::exit() {}

void Screen_LevelLeaderboards::beingStacked()
{
    // A finger that is down when another screen covers this one may be lifted there, so its press
    // is forgotten here and again on return.
    resetFingers();
}

void Screen_LevelLeaderboards::regainedTop()
{
    resetFingers();
}

// Swaps between waiting and showing: the spinner is visible exactly when the rows are hidden and
// disabled. It reaches only the rows that exist at the time of the call. The toggle stays visible
// but cannot be used during a wait.
void Screen_LevelLeaderboards::_showHideProgressSpinner(bool show)
{
    if (mSpinner != nullptr) mSpinner->setVisible(show);
    for (auto& row : mRowWidgets) {
        row.first->setVisible(!show);
        row.first->setEnabled(!show);
    }
    if (Orvane::Widget* toggle = mWidgetMgr->getWidget(W_TOGGLE)) toggle->setEnabled(!show);
}

// Ends the wait on this side only; the request already sent is not withdrawn. A list that comes in
// later is dropped by messageRx because the flag is off.
void Screen_LevelLeaderboards::_resetMessageRequest()
{
    mRequestPending = false;
    mRequestTimer = 0.0f;
    _showHideProgressSpinner(false);
}

void Screen_LevelLeaderboards::_clearLeaderboard()
{
    // Row ids are reused by the next build, so an old URL must not survive under them.
    // mRowPlayerNames can keep its entries: a name is read only for an id found in mGhostURLs, and
    // building such a row writes both.
    mGhostURLs.clear();
    for (auto& row : mRowWidgets) mWidgetMgr->removeAndDestroyWidget(row.first);
    // The keys point to destroyed widgets by now, so the map must be emptied before anything walks
    // it again.
    mRowWidgets.clear();
}

// Adds rows without removing earlier ones, so _clearLeaderboard has to run first.
void Screen_LevelLeaderboards::_buildLeaderboard()
{
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    const float w = screen.X;
    const float h = screen.Y;
    const RowLayout& m = Orvane::PlatformManager::isTabletPlatform() ? kTabletRows : kPhoneRows;
    std::shared_ptr<Orvane::Texture> ghostTexture = loadTexture(kGhostButtonTexture);
    std::shared_ptr<Orvane::Texture> dividerTexture = loadTexture(kDividerTexture);
    Orvane::BitmapFont* rowFont = Orvane::FontManager::getInstancePtr()->getFont(m.font);
    const Orvane::Color ink(29, 35, 48, 255);

    // The position stored with the widget is the unscrolled one. _updateUIPositions and
    // handleKeyFocus both work from it.
    const auto add = [this](Orvane::Widget* widget) {
        mWidgetMgr->addWidget(widget, 1);
        mRowWidgets[widget] = widget->getPosition();
    };

    // Stands in when no answer has arrived or the answer lacks the chosen list, so the pointer is
    // never null and both cases end in the "no entries" label.
    static const std::multimap<unsigned int, LeaderboardEntry> kNoEntries;
    const std::multimap<unsigned int, LeaderboardEntry>* list = &kNoEntries;
    if (mLeaderboards) {
        const auto found = mLeaderboards->find(mListKey);
        if (found != mLeaderboards->end()) list = &found->second;
    }

    if (list->empty()) {
        auto* none = new Orvane::Widget_Label(-1, Vector2(0.5f * w, 0.6f * h), Vector2(0.8f * w, 0.3f * h), nullptr,
                                              Orvane::TextManager::getString("LEADERBOARDS_NO_ENTRIES"),
                                              Orvane::FontManager::getInstancePtr()->getFont("title"), 0.0f,
                                              Orvane::Widget_Label::VALIGN_CENTER,
                                              Orvane::Widget_Label::HALIGN_CENTER);
        none->setTextColor(Orvane::Color::Grey);
        add(none);
        // A single label needs no scrolling, and the range of a longer list shown before must not
        // remain.
        mScroll.mMax = 0.0f;
        return;
    }

    const float spacing = m.spacing * h;
    // Converted from millimetres, so the button keeps its physical size across screen resolutions.
    const Vector2 ghostSize = Orvane::ScreenCoord::sRealScreenConvert * m.ghostMM;
    float y = m.firstY * h;
    int i = 0;
    for (const auto& [rank, entry] : *list) {
        (void)rank;
        // Ties the button, its URL and the player's name together. The number advances for rows
        // without a button too, so the third row has W_FIRST_GHOST + 2 whatever the rows above it
        // offer.
        const int rowId = W_FIRST_GHOST + i;
        auto* name = new Orvane::Widget_Label(-1, Vector2(m.nameX * w, y), Vector2(m.nameW * w, m.nameH * h),
                                              nullptr, entry.mPlayerName, rowFont, 0.0f,
                                              Orvane::Widget_Label::VALIGN_CENTER, Orvane::Widget_Label::HALIGN_LEFT);
        name->setTextColor(ink);
        add(name);
        mRowPlayerNames[rowId] = entry.mPlayerName;

        // The place is counted from the position in the list, not taken from the rank. Entries
        // ranked 1, 1, 3 are shown as 1., 2. and 3.
        auto* place = new Orvane::Widget_Label(-1, Vector2(m.rankX * w, y), Vector2(m.rankW * w, m.rankH * h),
                                               nullptr, std::to_string(i + 1) + ".", rowFont, 0.0f,
                                               Orvane::Widget_Label::VALIGN_CENTER,
                                               Orvane::Widget_Label::HALIGN_RIGHT);
        place->setTextColor(ink);
        add(place);

        auto* time = new Orvane::Widget_Label(-1, Vector2(m.timeX * w, y), Vector2(m.timeW * w, m.timeH * h),
                                              nullptr, entry.mTimeText, rowFont, 0.0f,
                                              Orvane::Widget_Label::VALIGN_CENTER, Orvane::Widget_Label::HALIGN_LEFT);
        time->setTextColor(ink);
        add(time);

        // The player's own row gets no ghost button, and a URL of seven characters or fewer counts
        // as none.
        if (entry.mPlayerName != GameSettings::UserName && entry.mGhostURL.size() > 7) {
            auto* ghost = new Orvane::Widget_PushButton(rowId, Vector2(m.ghostX * w, y), ghostSize, ghostTexture,
                                                        false);
            add(ghost);
            mGhostURLs[rowId] = entry.mGhostURL;
        }

        // Lies halfway to the next row: with rows at 0.22 and 0.32 of the height, the line is at
        // 0.27.
        auto* divider = new Orvane::Widget_Label(-1, Vector2(0.5f * w, y + spacing * 0.5f), Vector2(w, 6.0f),
                                                 dividerTexture);
        add(divider);
        y += spacing;
        ++i;
    }
    // y is now one spacing below the last row. On a tablet with a height of 1000, ten rows give
    // 220 + 10 * 100 = 1220, so the range is 1220 + 40 - 1000 = 260. Three rows give a negative
    // number, which becomes 0.
    mScroll.mMax = std::max(0.0f, y + 40.0f - h);
}

void Screen_LevelLeaderboards::_updateUIPositions()
{
    // Computed from the stored centre, not from the current position, so the offset does not add
    // up over the frames. A row centred at 600 with an offset of 150 is placed at 450.
    for (auto& [widget, centre] : mRowWidgets) widget->setPosition(centre - Vector2(0.0f, mScroll.mOffset));
}

void Screen_LevelLeaderboards::update(float dt, bool isTopmost)
{
    // The waits run only while the list is on top: behind a dialogue that
    // already leads out, a second one (the time-out) would only stack up.
    if (mRequestPending && isTopmost) {
        mRequestTimer += dt;
        if (mRequestTimer > kRequestTimeout) {
            // Clears the flag before the dialogue goes up, so the time-out fires once per request.
            _resetMessageRequest();
            _pushDialogue(Screen_DialogueBox::DK_ONE_BUTTON, "LEADERBOARD_REQUEST_TIMED_OUT",
                          "LEADERBOARD_REQUEST_TIMED_OUT_2", &Screen_LevelLeaderboards::_timeoutConfirmation);
            mWidgetMgr->update(dt);
            return;
        }
    }
    if (mGhostPending && isTopmost) {
        mGhostTimer += dt;
        if (mGhostTimer > kGhostDownloadTimeout) {
            Orvane::Log::warning("ghost download timed out");
            // Unlike the list's time-out this leaves the player on the screen, and it clears the
            // flag so the next frame does not report it again.
            _ghostDownloadFailed();
        }
    }
    // The offset is settled before the rows are placed, so they show this frame's value.
    mScroll.settleRows(dt);
    _updateUIPositions();
    if (mSpinner != nullptr && mSpinner->isVisible()) {
        // One full turn per second, in degrees. From 30 with dt = 0.25 the result is 30 - 90 =
        // -60, which is brought back to 300.
        float rotation = mSpinner->getRotation() - 360.0f * dt;
        if (rotation < 0.0f) rotation += 360.0f;
        mSpinner->setRotation(rotation);
    }
    mWidgetMgr->update(dt);
}

void Screen_LevelLeaderboards::draw(int layer)
{
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    if (layer == 0) {
        if (mBGTexture) mSpriteBatch.drawQuad(0, mBGTexture, screen * 0.5f, 0.0f, screen, Orvane::Color::White);
        // The dark quad below does not go through the batch, so the background has to be flushed
        // first or it could end up on top.
        mSpriteBatch.flush();
        // Darkens the background only while the list is awaited; a ghost download shows the
        // spinner without it.
        if (mRequestPending)
            Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Orvane::Color(0, 0, 0, 127));
        return;
    }
    if (layer == 1) mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

// Both the scroller and the base screen get each touch, so a drag that starts on a button can
// still scroll the list.
void Screen_LevelLeaderboards::touchDown(int finger, Vector2 position)
{
    mScroll.press(finger);
    PlonkoScreen::touchDown(finger, position);
}

void Screen_LevelLeaderboards::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    mScroll.drag(finger, position.Y - previousPosition.Y);
    PlonkoScreen::touchMoved(finger, position, previousPosition);
}

void Screen_LevelLeaderboards::touchUp(int finger, Vector2 position)
{
    mScroll.release(finger);
    PlonkoScreen::touchUp(finger, position);
}

void Screen_LevelLeaderboards::resetFingers()
{
    // The widget manager and the scroller track fingers separately, so both have to forget them.
    mWidgetMgr->_clearFingers();
    mScroll.mFinger = -1;
}

void Screen_LevelLeaderboards::saveState(Orvane::BinaryWriter& writer)
{
    // restoreState reads these two strings in the same order, so the two methods must change
    // together. The lists and the toggle are not saved.
    writer.Write(mLevelDisplayName);
    writer.Write(mLevelKey);
}

void Screen_LevelLeaderboards::restoreState(Orvane::BinaryReader& reader)
{
    mLevelDisplayName = reader.ReadString();
    mLevelKey = reader.ReadString();
    updateLevelNameLabel();
}

// Scrolls the focused row into view. On a tablet with a height of 1000, the third row is centred
// at 420, so 370 to 470 is to be shown within the window from 170 to 1000. Widgets outside the
// rows, such as the back button, change nothing.
void Screen_LevelLeaderboards::handleKeyFocus(Orvane::Widget* widget)
{
    const auto row = mRowWidgets.find(widget);
    if (row == mRowWidgets.end()) return;
    const RowLayout& m = Orvane::PlatformManager::isTabletPlatform() ? kTabletRows : kPhoneRows;
    const float h = Orvane::ScreenCoord::sScreenSize.Y;
    const float half = 0.5f * m.spacing * h;
    mScroll.reveal(row->second.Y - half, row->second.Y + half, m.firstY * h - half, h);
}

void Screen_LevelLeaderboards::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                           Orvane::Widget* widget)
{
    (void)ret;
    if (widgetId == W_BACK) {
        _goBack();
    } else if (widgetId == W_TOGGLE) {
        // No list has arrived yet, so there is nothing to switch between.
        if (mRequestPending) return;
        const auto* toggle = dynamic_cast<const Orvane::Widget_Toggle*>(widget);
        mListKey = toggle != nullptr && toggle->isOn() ? LK_EVERYBODY : LK_FRIENDS;
        _clearLeaderboard();
        _buildLeaderboard();
    } else if (widgetId >= W_FIRST_GHOST) {
        const auto url = mGhostURLs.find(widgetId);
        // Rows without a ghost have no entry here, and one download runs at a time.
        if (url == mGhostURLs.end() || mGhostPending) return;
        // Kept because the rows may be gone or rebuilt later; it names the ghost and is compared
        // with the friends' names.
        mGhostPlayerName = mRowPlayerNames[widgetId];
        mGhostPending = true;
        mGhostTimer = 0.0f;
        _showHideProgressSpinner(true);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_SendURL(url->second, QC::MID_DOWNLOAD_GHOST));
    }
}

// Returns true for the ids it knows, even when the message is ignored, and false for the others.
bool Screen_LevelLeaderboards::messageRx(const Orvane::Message& msg)
{
    switch (msg.getID()) {
    case QC::MID_LEADERBOARD_RESULT: {
        const auto* result = dynamic_cast<const Message_NotifyLeaderboardForLevel*>(&msg);
        // A list that arrives after the time-out is dropped, since the dialogue shown then already
        // leads out.
        if (!mRequestPending || result == nullptr) return true;
        mLeaderboards = result->mResult;
        _clearLeaderboard();
        _buildLeaderboard();
        // Runs after the build so that it also covers the new rows.
        _resetMessageRequest();
        return true;
    }
    case QC::MID_LEADERBOARD_FAILED: {
        const auto* failure = dynamic_cast<const Message_NotifyLeaderboardFailed*>(&msg);
        if (failure == nullptr) return true;
        Orvane::Log::errorf("%s! \nOn leaderboard for level: %s\n", failure->mFailureText.c_str(),
                            failure->mLevel.c_str());
        // Both dialogues lead out of this screen once answered, so the wait is not reset here.
        if (isUnauthorizedAnswer(failure->mFailureText)) {
            _pushDialogue(Screen_DialogueBox::DK_YES_NO, "LEADERBOARDS_UNAUTHORIZED_USER",
                          "LEADERBOARDS_UNAUTHORIZED_USER_2", &Screen_LevelLeaderboards::_unauthorizedUserConfirm);
        } else {
            _pushDialogue(Screen_DialogueBox::DK_ONE_BUTTON, "GENERIC_CONNECTION_ERROR_1",
                          "GENERIC_CONNECTION_ERROR_2",
                          &Screen_LevelLeaderboards::_dismissedConnectionError);
        }
        return true;
    }
    case QC::MID_NETWORK_STATUS: {
        const auto* status = dynamic_cast<const Message_NotifyNetworkConnection*>(&msg);
        // Only a lost connection matters; a message that the network is reachable changes nothing.
        if (status != nullptr && !status->mNetworkReachable) {
            _pushDialogue(Screen_DialogueBox::DK_ONE_BUTTON, "GENERIC_CONNECTION_ERROR_1",
                          "GENERIC_CONNECTION_ERROR_2",
                          &Screen_LevelLeaderboards::_dismissedConnectionError);
        }
        return true;
    }
    case QC::MID_GHOST_DOWNLOADED:
        Orvane::Log::info("got GhostCarDownloadSuccess Message!");
        // An answer after the time-out (or to no request) starts nothing.
        if (mGhostPending) _raceDownloadedGhost();
        return true;
    case QC::MID_GHOST_DOWNLOAD_FAILED:
        Orvane::Log::info("got GhostCarDownloadFailure Message!");
        if (mGhostPending) _ghostDownloadFailed();
        return true;
    default:
        return false;
    }
}

// The two paths are fixed, so only the name depends on the chosen player.
GhostCarDescription Screen_LevelLeaderboards::_downloadedGhost() const
{
    GhostCarDescription ghost;
    ghost.mLocal = false;
    ghost.mFile = GameSettings::UserStoreBasePath + "/" + QC::GhostDownloadFile;
    ghost.mMetaDataFile = GameSettings::UserStoreBasePath + "/" + QC::GhostDownloadMetaDataFile;
    ghost.mName = mGhostPlayerName;
    return ghost;
}

bool Screen_LevelLeaderboards::_downloadedGhostIsUsable() const
{
    GhostCarDescription ghost = _downloadedGhost();
    if (!Orvane::FileHelper::fileExists(ghost.mFile) || !Orvane::FileHelper::fileExists(ghost.mMetaDataFile)) {
        Orvane::Log::error("downloaded ghost: its files are missing");
        return false;
    }
    try {
        // A trial load, thrown away at the end of the block. A file that cannot be loaded thus
        // leads to a dialogue here instead of an exception once the race starts.
        GhostCar trial;
        Vector2 at;
        trial.load(ghost, at);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("downloaded ghost refused: %s", e.what());
        return false;
    }
    return true;
}

void Screen_LevelLeaderboards::_raceDownloadedGhost()
{
    // Cleared first, so a second success message does not start another race.
    mGhostPending = false;
    if (!_downloadedGhostIsUsable()) {
        _showHideProgressSpinner(false);
        _pushDialogue(Screen_DialogueBox::DK_ONE_BUTTON, "GENERIC_CONNECTION_ERROR_1", "GENERIC_CONNECTION_ERROR_2",
                      nullptr);
        return;
    }
    // Emptied first, so that this ghost is the only one in the list when goPlayLevel is called.
    GameSettings::GhostCarsToLoad.clear();
    GameSettings::GhostCarsToLoad.push_back(_downloadedGhost());
    GameSettings::LaunchedGameplayFromScreen = SID_LEVEL_LIST;
    std::string level = mLevelKey;
    // The code below still reads members, so this screen has to outlive the call.
    Screen_LevelList::goPlayLevel(level, false, true);
    // goPlayLevel clears the flag; a friend of that name makes it a friend's ghost.
    if (mLeaderboards) {
        // Looks in the friends' list whichever list is on show, so a friend picked from
        // everybody's list counts as well.
        const auto friends = mLeaderboards->find(LK_FRIENDS);
        if (friends != mLeaderboards->end()) {
            for (const auto& entry : friends->second) {
                if (entry.second.mPlayerName == mGhostPlayerName) GameSettings::IsRacingFriendGhost = true;
            }
        }
    }
    _showHideProgressSpinner(false);
}

void Screen_LevelLeaderboards::_ghostDownloadFailed()
{
    mGhostPending = false;
    mGhostTimer = 0.0f;
    _showHideProgressSpinner(false);
    // Without a callback the dialogue simply closes, and the player can pick a ghost again.
    _pushDialogue(Screen_DialogueBox::DK_ONE_BUTTON, "GENERIC_CONNECTION_ERROR_1", "GENERIC_CONNECTION_ERROR_2",
                  nullptr);
}

void Screen_LevelLeaderboards::_pushDialogue(int kind, const char* line1, const char* line2, Dismissed dismissed)
{
    auto* dialogue = new Screen_DialogueBox();
    dialogue->mDialogueKind = kind;
    dialogue->setText(Orvane::TextManager::getString(line1), Orvane::TextManager::getString(line2));
    // The callback is bound to this screen, which therefore has to exist until the dialogue is
    // dismissed.
    if (dismissed != nullptr) dialogue->setDismissedEvent(dismissed, this);
    ScreenManager::prepPushScreen(dialogue);
    ScreenManager::flushPrepScreens();
}

void Screen_LevelLeaderboards::_unauthorizedUserConfirm(Screen_DialogueBox::ButtonName button)
{
    // Button 1 also asks for the registration; either answer leaves the screen.
    if (button == 1) {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QC::MID_SHOW_REGISTRATION));
    }
    _goBack();
}

void Screen_LevelLeaderboards::_timeoutConfirmation(Screen_DialogueBox::ButtonName button)
{
    (void)button;
    _goBack();
}

void Screen_LevelLeaderboards::_dismissedConnectionError(Screen_DialogueBox::ButtonName button)
{
    (void)button;
    _goBack();
}

// This screen is among those being replaced, so callers make it their last step and touch no
// members afterwards.
void Screen_LevelLeaderboards::_goBack()
{
    if (mBackToLevelList) ScreenManager::replaceAllScreens(new Screen_LevelList());
    else ScreenManager::replaceAllScreens(new Screen_MainMenu());
}

// Maps the Back command to the id that handleEvent answers with _goBack; other commands have no
// button here.
int Screen_LevelLeaderboards::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    default: return kNoButton;
    }
}

} // namespace Plonko
