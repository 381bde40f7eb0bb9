/*
 * Shows a scrolling list with one row per customizable sound: a play button, a name, a record
 * button and a switch between the game's sound and the player's own. preloadStep builds the rows
 * in batches, and cleanupPreload must come after the last one, because it takes the scroll limit
 * from where the rows ended. update places the row widgets anew from their stored positions and
 * the offset in mScroll, which is fed by touches and key focus. Widget actions reach handleEvent
 * as a base id plus the row's index. Recording takes a round trip: a request goes to the platform,
 * and messageRx opens the recorder or a notice when the answer comes.
 */
#include "Plonko/Screens/Screen_MySounds.h"

#include <algorithm>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsMySoundsEvent.h"
#include "Plonko/Message_NotifyMicrophoneConnection.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_RecordSound.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

const Orvane::Color kRowInk(29, 35, 48, 255);

// Row positions and the scroll limit are worked out from this size once, while loading; a later
// change of size would not move rows already built.
Vector2 listScreenSize()
{
    return Orvane::ScreenCoord::sScreenSize;
}

} // namespace

const std::string Screen_MySounds::mLoadingStrings[1] = {"Constructing UI..."};

Screen_MySounds::Screen_MySounds()
    : PlonkoScreen(kScreenId), Orvane::MessageReceiver(Orvane::MC_PLATFORM),
      mIsIPad(Orvane::PlatformManager::isTabletPlatform())
{
    const Vector2 screen = listScreenSize();
    const float mm = mIsIPad ? 14.0f : 6.0f;
    // Button size follows sRealScreenConvert, while the row spacing below is a share of the screen
    // height, so the two do not grow together.
    mButtonSize = Vector2(mm, mm) * Orvane::ScreenCoord::sRealScreenConvert;
    mNameLabelSize = mIsIPad ? Vector2(0.5f * screen.X, 0.08f * screen.Y) : Vector2(0.46f * screen.X, 0.1f * screen.Y);
    // Centre of the first row; _buildRow moves it down by one spacing per row. On a phone screen
    // 1000 high the rows sit at 280, 460, 640 and so on.
    mNextRowY = 0.28f * screen.Y;
    mRowSpacing = (mIsIPad ? 0.17f : 0.18f) * screen.Y;
}

Screen_MySounds::~Screen_MySounds() = default;

// --- Loading ----------------------------------------------------------------------

void Screen_MySounds::prepPreload() {}

// Returns the share of rows built so far. mRowsBuilt carries over between calls, so each call goes
// on where the last one stopped: with 3 rows per step and 7 sounds, three calls would return 3/7,
// 6/7 and 1. A state other than 0 builds nothing and returns 100.
float Screen_MySounds::preloadStep(int state)
{
    if (state != 0) return 100.0f;
    // The loop has no step of its own for the row: _buildRow raises mRowsBuilt, which is both the
    // next index and the guard against running past the last sound.
    for (int i = 0; i < kRowsPerStep && mRowsBuilt < kSoundCount; ++i) _buildRow(mRowsBuilt);
    return static_cast<float>(mRowsBuilt) / static_cast<float>(kSoundCount);
}

void Screen_MySounds::cleanupPreload()
{
    // mNextRowY now holds the centre of the row that would follow the last one. With five rows on
    // a phone screen 1000 high that is 1180, so the list may scroll by 1180 + 40 - 1000 = 220. A
    // list that fits gets 0.
    mScroll.mMax = std::max(0.0f, mNextRowY + 40.0f - listScreenSize().Y);
}

std::string Screen_MySounds::getPreloadStateString(int state) const
{
    (void)state;
    // The array has a single entry, so the state must not be used as its index.
    return mLoadingStrings[0];
}

// The index k picks the sound in the QuivoConstant arrays and is added to the base id of each
// control; handleEvent subtracts it again, so both must keep the same order.
void Screen_MySounds::_buildRow(int k)
{
    const float w = listScreenSize().X;
    const float y = mNextRowY;
    Orvane::FontManager* fonts = Orvane::FontManager::getInstancePtr();

    _addRowWidget(new Orvane::Widget_PushButton(W_PLAY + k, Vector2((mIsIPad ? 0.075f : 0.05f) * w, y), mButtonSize,
                                                loadTexture("Content/Textures/UI/mysounds_play.png"), false));

    auto* name = new Orvane::Widget_Label(W_DECORATION, Vector2((mIsIPad ? 0.4f : 0.36f) * w, y), mNameLabelSize,
                                          nullptr, Orvane::TextManager::getString(QuivoConstant::CustomSoundNames[k]),
                                          fonts->getFont(mIsIPad ? "title" : "normal"), 0.0f,
                                          Orvane::Widget_Label::VALIGN_CENTER, Orvane::Widget_Label::HALIGN_CENTER);
    name->setHAlign(Orvane::Widget_Label::HALIGN_LEFT);
    name->setTextColor(kRowInk);
    _addRowWidget(name);

    _addRowWidget(new Orvane::Widget_PushButton(W_RECORD + k, Vector2((mIsIPad ? 0.7f : 0.65f) * w, y), mButtonSize,
                                                loadTexture("Content/Textures/UI/mysounds_reconly.png"), false));

    auto* toggle = new Orvane::Widget_Toggle(
        W_SWITCH + k, Vector2((mIsIPad ? 0.8f : 0.75f) * w, y), mButtonSize,
        loadTexture("Content/Textures/UI/toggle_on.png"), loadTexture("Content/Textures/UI/toggle_off.png"),
        Orvane::TextManager::getString("MYSOUND_USE_PLONKO"), Orvane::TextManager::getString("MYSOUND_USE_MINE"),
        fonts->getFont("normal"));
    toggle->setCaptionPlacement(Orvane::Widget_Toggle::CAPTIONS_STACKED);
    toggle->setTextScale(mIsIPad ? 1.0f : 0.6f);
    // The switch and the setting are opposites: on means the game's sound, while a true setting
    // means the player's own. _switchChanged inverts it the same way when storing.
    toggle->setOn(!GameSettings::getCustomizableSoundSetting(QuivoConstant::CustomizableSounds[k]));
    _addRowWidget(toggle);

    // The divider lies halfway to the next row and is added as a row widget so that it scrolls
    // along.
    _addRowWidget(new Orvane::Widget_Label(W_DECORATION, Vector2(0.5f * w, y + mRowSpacing * 0.5f), Vector2(w, 6.0f),
                                           loadTexture("Content/Textures/UI/divider.png")));
    mNextRowY += mRowSpacing;
    ++mRowsBuilt;
}

void Screen_MySounds::_addRowWidget(Orvane::Widget* widget)
{
    mWidgetMgr->addWidget(widget, 1);
    // Keeps the unscrolled position. A widget added to the manager without this entry, such as
    // those of the layout, stays put when the list scrolls.
    mRowWidgets[widget] = widget->getPosition();
}

// --- Life cycle -------------------------------------------------------------------

void Screen_MySounds::enter()
{
    Orvane::GameScreen::enter();
    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    loadLayout("/Data/SN_MySounds.xml", mWidgetMgr);
    GameSettings::getSoundManager()->pauseMusic();
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Message_AnalyticsMySoundsEvent(Message_AnalyticsMySoundsEvent::ET_ENTERED_FEATURE, "NONE"));
}

void Screen_MySounds::exit()
{
    // The switches are kept in the settings file; written once, and only when one changed.
    if (mSettingsChanged) GameSettings::saveSettings();
    // Cleared so that another exit without new changes does not write the file again.
    mSettingsChanged = false;
}

void Screen_MySounds::beingStacked()
{
    PlonkoScreen::beingStacked();
    resetFingers();
}

void Screen_MySounds::regainedTop()
{
    resetFingers();
}

void Screen_MySounds::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    mScroll.settleRows(dt);
    for (auto& entry : mRowWidgets) {
        // Starts from the stored position, not the widget's current one; otherwise the offset
        // would add up frame after frame.
        entry.first->setPosition(Vector2(entry.second.X, entry.second.Y - mScroll.mOffset));
    }
    mWidgetMgr->update(dt);
}

void Screen_MySounds::draw(int layer)
{
    const Vector2 screen = listScreenSize();
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    if (layer == 0) {
        setScreenProjection();
        // The background goes on layer 0 and the widgets on layer 1; for other layers the batch is
        // started and flushed empty.
        if (mBGTexture) mSpriteBatch.drawQuad(0, mBGTexture, screen * 0.5f, 0.0f, screen, Orvane::Color::White);
    } else if (layer == 1) {
        setScreenProjection();
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

// --- Input ------------------------------------------------------------------------

void Screen_MySounds::touchDown(int finger, Vector2 position)
{
    mScroll.press(finger);
    PlonkoScreen::touchDown(finger, position);
}

void Screen_MySounds::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    mScroll.drag(finger, position.Y - previousPosition.Y);
    PlonkoScreen::touchMoved(finger, position, previousPosition);
}

void Screen_MySounds::touchUp(int finger, Vector2 position)
{
    mScroll.release(finger);
    PlonkoScreen::touchUp(finger, position);
}

void Screen_MySounds::resetFingers()
{
    PlonkoScreen::resetFingers();
    // -1 means that no finger holds the list.
    mScroll.mFinger = -1;
}

void Screen_MySounds::handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event)
{
    // Play buttons and switches make their own sounds; the back button is silent.
    if (widget == nullptr || widget->getId() < W_RECORD) return;
    PlonkoScreen::handleFocus(widget, event);
}

void Screen_MySounds::handleKeyFocus(Orvane::Widget* widget)
{
    const auto row = mRowWidgets.find(widget);
    if (row == mRowWidgets.end()) return;
    const float half = 0.5f * mRowSpacing;
    // Works in unscrolled list coordinates. On a phone screen 1000 high, the third row (centre
    // 640, half 90) asks for 550 to 730 to be shown within 190 to 1000, where 190 is the top edge
    // of the first row at rest. Widgets outside the rows have returned above.
    mScroll.reveal(row->second.Y - half, row->second.Y + half, 0.28f * listScreenSize().Y - half, listScreenSize().Y);
}

void Screen_MySounds::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    if (widgetId == W_BACK) {
        ScreenManager::replaceAllScreens(new Screen_MainMenu());
    } else if (widgetId >= W_PLAY && widgetId < W_PLAY + kSoundCount) {
        GameSettings::playCustomizableSound(QuivoConstant::CustomizableSounds[widgetId - W_PLAY], 1.0f);
    } else if (widgetId >= W_SWITCH && widgetId < W_SWITCH + kSoundCount) {
        _switchChanged(widgetId - W_SWITCH, widget, ret.mFlag);
    } else if (widgetId >= W_RECORD && widgetId < W_RECORD + kSoundCount) {
        // Stored before the request goes out, because the answer does not say which row it was
        // for; messageRx hands this index to the recorder.
        mRecordIndex = widgetId - W_RECORD;
        // The platform answers with a microphone notice (34), handled in messageRx.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_MICROPHONE_STATUS_REQUEST));
    }
}

// Switching to the player's own sound needs at least one recording in the sound's group. Without
// one the switch is put back on, and neither the setting nor mSettingsChanged is touched. An
// accepted change applies to the settings at once but reaches the file in exit.
void Screen_MySounds::_switchChanged(int k, Orvane::Widget* widget, bool on)
{
    if (!on && GameSettings::getSoundManager()->soundCountForGroup(QuivoConstant::CustomSoundGroupNames[k]) == 0) {
        // Nothing recorded yet: say so and stay on the game's sound.
        _pushNotice("MYSOUNDS_RECORD_PROMPT1", "MYSOUNDS_RECORD_PROMPT2");
        if (auto* toggle = dynamic_cast<Orvane::Widget_Toggle*>(widget)) toggle->setOn(true);
        // Lets go of the list, in case the finger that pressed the switch still holds it as the
        // notice opens.
        mScroll.mFinger = -1;
        return;
    }
    GameSettings::setCustomizableSoundSetting(QuivoConstant::CustomizableSounds[k], !on);
    mSettingsChanged = true;
    GameSettings::getSoundManager()->playSoundFromGroup(kSwitchSoundGroup, 1.0f);
}

// Both arguments are keys for TextManager, not finished texts.
void Screen_MySounds::_pushNotice(const char* line1, const char* line2)
{
    auto* notice = new Screen_DialogueBox();
    notice->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
    notice->setText(Orvane::TextManager::getString(line1), Orvane::TextManager::getString(line2));
    ScreenManager::prepPushScreen(notice);
    ScreenManager::flushPrepScreens();
}

// Returns false for messages other than the microphone status. A status message of an unexpected
// type fails the cast and is treated like a missing microphone, so the player gets the notice.
bool Screen_MySounds::messageRx(const Orvane::Message& msg)
{
    if (msg.getID() != QuivoConstant::MID_MICROPHONE_STATUS) return false;
    const auto* answer = dynamic_cast<const Message_NotifyMicrophoneConnection*>(&msg);
    if (answer != nullptr && answer->mMicrophoneAvailable) {
        auto* recorder = new Screen_RecordSound();
        // Set before the push, so the recorder knows its sound by the time it is shown.
        recorder->mSoundIndex = mRecordIndex;
        ScreenManager::prepPushScreen(recorder);
        ScreenManager::flushPrepScreens();
    } else {
        _pushNotice("MYSOUND_NO_MICROPHONE_LINE1", "MYSOUND_NO_MICROPHONE_LINE2");
    }
    return true;
}

// --- Suspension: nothing worth keeping; a rebuilt list reads its switches anew. ---

void Screen_MySounds::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_MySounds::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

// Ties the Back command to the same button id that handleEvent answers by going to the main menu;
// other commands have no button here.
int Screen_MySounds::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    default: return kNoButton;
    }
}

} // namespace Plonko
