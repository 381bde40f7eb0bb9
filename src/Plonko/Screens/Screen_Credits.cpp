/*
 * Builds one tall text label below the screen's bottom edge and moves it up until it has gone past
 * the top, then begins again. enter asks for the version first, messageRx stores the answer during
 * that send, and only then is the text formatted and measured. Touches go both to mScroll and to
 * the base class; update turns the scroll offset into the label's position. The back button swaps
 * in a new options screen and hands it the values this screen was holding for it.
 */
#include "Plonko/Screens/Screen_Credits.h"

#include <cmath>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Message_VersionStringResult.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_Options.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

Screen_Credits::Screen_Credits() : PlonkoScreen(kScreenId), Orvane::MessageReceiver(Orvane::MC_PLATFORM) {}

Screen_Credits::~Screen_Credits() = default;

void Screen_Credits::enter()
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    const float w = screen.X;
    const float h = screen.Y;
    mBGTexture = loadTexture("Content/Textures/BG/1paper.pvr4");

    // The platform answers inside the send, so the version is known after it.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_VERSION_REQUEST));
    // The text comes from the text table: its one "%s" is filled by the safe
    // formatter, never by printf.
    const std::string text = Orvane::TextFormat::format(Orvane::TextManager::getString("CREDITS"),
                                                        {Orvane::TextFormat::Arg(mVersionString)});

    Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("normal");
    // Height at scale 1, before the label has settled on its own scale; without a font it is 0.
    const float h1 = font != nullptr ? font->measureString(text, 1.0f).Y : 0.0f;

    const float mx = 0.07f * w;
    const float my = 0.085f * h;
    const bool iPad = Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform() ==
                      Orvane::PlatformManager::PT_TABLET;
    const float mm = iPad ? 14.0f : 9.0f;
    const Vector2 buttonSize = Vector2(mm, mm) * ScreenCoord::sRealScreenConvert;
    const float bw = buttonSize.X;

    mCreditsLabel = new Orvane::Widget_Label(W_TEXT, Vector2::Zero, Vector2(w - 10.0f, h1), nullptr, text, font, 0.0f,
                                             Orvane::Widget_Label::VALIGN_TOP, Orvane::Widget_Label::HALIGN_LEFT);
    mCreditsLabel->setTextColor(Orvane::Color(29, 35, 48, 255));
    // Between the background at layer 0 and the back button at layer 2, so the text scrolls under
    // the button.
    mCreditsLabel->setLayer(1);
    // The label shrinks a text too wide for it: its own scale gives the height.
    const float h2 = h1 * mCreditsLabel->getTextScale();
    mCreditsLabel->setSize(Vector2(w - 2.0f * mx, h2));
    // Midway between the back button's right edge and the screen's right
    // edge; the text's top on the bottom edge of the screen.
    mLabelBasePosition = Vector2(w * 0.5f + mx * 0.5f + bw * 0.25f, h + h2 * 0.5f);
    mCreditsLabel->setPosition(mLabelBasePosition);
    // With h = 320 and h2 = 1000 the text's centre starts at 820 and the far end is 1320: there
    // the centre is at -500 and the bottom edge of the text at 0.
    mScroll.mMax = h + h2;
    mWidgetMgr->addWidget(mCreditsLabel, 1);

    auto* back = new Orvane::Widget_PushButton(W_BACK, Vector2(mx, my), buttonSize,
                                               loadTexture("Content/Textures/UI/resetbtn.png"), false);
    back->setLayer(2);
    mWidgetMgr->addWidget(back, 0);
}

void Screen_Credits::exit() {}

void Screen_Credits::beingStacked()
{
    resetFingers();
}

void Screen_Credits::regainedTop()
{
    resetFingers();
}

void Screen_Credits::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    // The text moves by itself only while no finger holds it and springBackFromTop returns true.
    if (!mScroll.isHeld() && mScroll.springBackFromTop(-1.0f)) {
        if (mScroll.mOffset > mScroll.mMax + 1.0f) {
            // Gone past the top: start again from the bottom.
            mScroll.mOffset = 0.0f;
        } else if (std::fabs(mScroll.mVelocity) > kAutoScrollSpeed) {
            // A flick in either direction coasts while it is faster than 20 pixels a second; at or
            // below that the steady scroll takes over, about a third of a pixel per update at 60
            // updates a second.
            mScroll.coast(dt);
        } else {
            mScroll.mOffset += kAutoScrollSpeed * dt;
        }
    }
    // Worked out from the fixed base each time and outside the branch above, so a drag shows as
    // well while the automatic scroll is paused.
    if (mCreditsLabel != nullptr) mCreditsLabel->setPosition(mLabelBasePosition - Vector2(0.0f, mScroll.mOffset));
    mWidgetMgr->update(dt);
}

void Screen_Credits::draw(int layer)
{
    if (layer != 1) return;
    const Vector2 screen = ScreenCoord::sScreenSize;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    if (mBGTexture) mSpriteBatch.drawQuad(0, mBGTexture, screen * 0.5f, 0.0f, screen, Orvane::Color::White);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Credits::touchDown(int finger, Vector2 position)
{
    mScroll.press(finger);
    PlonkoScreen::touchDown(finger, position);
}

void Screen_Credits::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    mScroll.drag(finger, position.Y - previousPosition.Y);
    PlonkoScreen::touchMoved(finger, position, previousPosition);
}

void Screen_Credits::touchUp(int finger, Vector2 position)
{
    mScroll.release(finger);
    PlonkoScreen::touchUp(finger, position);
}

void Screen_Credits::resetFingers()
{
    PlonkoScreen::resetFingers();
    // Runs when another screen covers this one and again when it is back on top: a finger whose
    // lift was not reported here would otherwise keep the scroll held and stop the automatic
    // movement.
    mScroll.mFinger = -1;
}

void Screen_Credits::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_Credits::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

void Screen_Credits::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (widgetId != W_BACK) return;
    auto* options = new Screen_Options();
    // Both values are set before the swap, so the new screen already has them when it enters.
    options->mOpenedFromGame = mOpenedFromGame;
    options->mChosenOnEnter = mOptionsChosen;
    Orvane::ScreenManager::prepSwapScreen(options);
    Orvane::ScreenManager::flushPrepScreens();
}

bool Screen_Credits::messageRx(const Orvane::Message& msg)
{
    // Other platform messages arrive here too, so the ID is checked first, and the cast then turns
    // away a message that has the ID but not the type. The label takes mVersionString only in
    // enter: an answer that came later would be stored but not shown.
    if (msg.getID() != QuivoConstant::MID_VERSION_RESULT) return false;
    const auto* version = dynamic_cast<const Message_VersionStringResult*>(&msg);
    if (version == nullptr) return false;
    mVersionString = version->mVersion;
    return true;
}

int Screen_Credits::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    default: return kNoButton;
    }
}

} // namespace Plonko
