#include "Plonko/Screens/Screen_DialogueBox.h"

#include <algorithm>
#include <cassert>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

Vector2 dialogueScreenAt(float x, float y)
{
    return ScreenCoord(Vector2(x, y), Vector2()).toScreen();
}

} // namespace

Screen_DialogueBox::Screen_DialogueBox() : PlonkoScreen(kScreenId) {}

void Screen_DialogueBox::setText(const std::string& line1, const std::string& line2)
{
    mLine1 = line1;
    mLine2 = line2;
    auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(0));
    if (label == nullptr) return;
    label->clearText();
    label->addTextLine(mLine1);
    label->addTextLine(mLine2);
}

void Screen_DialogueBox::setExtraText(const std::string& text)
{
    mExtraText = text;
    _labelButton(3, mExtraText);
}

int Screen_DialogueBox::addCustomButton(Vector2 position, const std::string& text)
{
    const int id = mNextButtonId;
    if (id > kMaxButtonId) {
        Orvane::Log::error("Exceeded max custom buttons!!");
        assert(false && "Exceeded max custom buttons!!");
        return -1;
    }
    if (id <= 3) {
        if (Orvane::Widget* button = mWidgetMgr->getWidget(id)) {
            button->setVisible(true);
            button->setEnabled(true);
            _labelButton(id, text);
            button->setPosition(position);
            _growCardAround(id);
        }
    } else {
        const bool iPad = Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform() == 1;
        const Vector2 size = iPad ? dialogueScreenAt(0.245f, 0.09f) : dialogueScreenAt(0.375f, 0.125f);
        auto* button = new Orvane::Widget_PushButton(
            id, position, size, loadTexture("Content/Textures/UI/button_frame.png"),
            loadTexture("Content/Textures/UI/button_frame_pressed.png"), false, text,
            Orvane::FontManager::getInstancePtr()->getFont("normal"));
        button->setTextColor(Orvane::Color::White);
        button->_resizeFont();
        button->setLayer(1);
        mWidgetMgr->addWidget(button, 0);
        _growCardAround(id);
    }
    mNextButtonId = id + 1;
    return id;
}

bool Screen_DialogueBox::_labelButton(int id, const std::string& text)
{
    auto* button = dynamic_cast<Orvane::Widget_PushButton*>(mWidgetMgr->getWidget(id));
    if (button == nullptr) return false;
    button->setText(text);
    button->_resizeFont();
    return true;
}

void Screen_DialogueBox::_hide(int id)
{
    if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setVisible(false);
}

void Screen_DialogueBox::_raiseCardOver(int id)
{
    Orvane::Widget* card = mWidgetMgr->getWidget(0);
    Orvane::Widget* button = mWidgetMgr->getWidget(id);
    if (card == nullptr || button == nullptr) return;
    // The button gets the margin the answer row has under it; the card keeps
    // its bottom (the screens below have their buttons in the corners) and
    // grows upwards, the rows rising with it.
    const Orvane::Widget* row = mWidgetMgr->getWidget(1);
    const float margin = row != nullptr ? card->getAABB().Max.Y - row->getAABB().Max.Y : 0.0f;
    const float rise = button->getAABB().Max.Y + margin - card->getAABB().Max.Y;
    if (rise <= 0.0f) return;
    for (int other = 1; other <= 3; ++other) {
        if (Orvane::Widget* b = mWidgetMgr->getWidget(other)) {
            b->setPosition(Vector2(b->getPosition().X, b->getPosition().Y - rise));
        }
    }
    card->setSize(Vector2(card->getSize().X, card->getSize().Y + rise));
    card->setPosition(Vector2(card->getPosition().X, card->getPosition().Y - rise * 0.5f));
    // A label keeps its hit box where it was made; the card's is wanted where it is drawn.
    card->setOrientation(card->getOrientation());
}

void Screen_DialogueBox::_growCardAround(int id)
{
    Orvane::Widget* card = mWidgetMgr->getWidget(0);
    const Orvane::Widget* button = mWidgetMgr->getWidget(id);
    if (card == nullptr || button == nullptr) return;
    // The caller's button stays where it was asked for: the card grows to
    // hold it with the layout's margin round it.
    Orvane::AABB box = card->getAABB();
    const Vector2 margin(mCardMargin, mCardMargin);
    box.expandToInclude(Orvane::AABB(button->getAABB().Min - margin, button->getAABB().Max + margin));
    if (box.Min == card->getAABB().Min && box.Max == card->getAABB().Max) return;
    card->setSize(box.getSize());
    card->setPosition(box.getCenter());
    card->setOrientation(card->getOrientation());
}

void Screen_DialogueBox::_buildUI()
{
    loadLayout("/Data/SN_DialogBox.xml", mWidgetMgr);
    // The room the layout leaves between its answer row and the card's edge.
    const Orvane::Widget* card = mWidgetMgr->getWidget(0);
    const Orvane::Widget* row = mWidgetMgr->getWidget(1);
    mCardMargin = 0.0f;
    if (card != nullptr && row != nullptr) mCardMargin = std::max(0.0f, card->getAABB().Max.Y - row->getAABB().Max.Y);
    setText(mLine1, mLine2);
    if (mKind == DK_ONE_BUTTON) {
        _hide(2);
        if (Orvane::Widget* button = mWidgetMgr->getWidget(1)) {
            button->setPosition(Vector2(dialogueScreenAt(0.5f, 0.0f).X, button->getPosition().Y));
        }
    }
    if (mKind != DK_YES_NO) _hide(3);
}

void Screen_DialogueBox::enter()
{
    _buildUI();
    switch (mKind) {
    case DK_ONE_BUTTON:
        // A notice has nothing to agree to: its one button acknowledges.
        _labelButton(1, Orvane::TextManager::getString("OK"));
        break;
    case DK_YES_NO:
        _labelButton(1, Orvane::TextManager::getString("YES"));
        _labelButton(2, Orvane::TextManager::getString("NO"));
        if (mExtraText.size() >= 2) {
            _labelButton(3, mExtraText);
            _raiseCardOver(3);
        } else {
            _hide(3);
        }
        break;
    case DK_GO_CLOSE:
        _hide(3);
        _labelButton(1, Orvane::TextManager::getString("GO"));
        _labelButton(2, Orvane::TextManager::getString("CLOSE"));
        break;
    case DK_CUSTOM:
        _hide(1);
        _hide(2);
        _hide(3);
        break;
    default:
        break;
    }
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_DialogueBox::exit() {}

void Screen_DialogueBox::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    // Still here with no removal on its way (the queue was dropped): the
    // press did not close the dialogue, so the next one may.
    if (mDismissed && !Orvane::ScreenManager::isRemovalQueued(this)) mDismissed = false;
    mWidgetMgr->update(dt);
}

void Screen_DialogueBox::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    Orvane::QuadHelper::drawQuadColored(dialogueScreenAt(0.5f, 0.5f), 0.0f, dialogueScreenAt(1.0f, 1.0f),
                                        Orvane::Color(0, 0, 0, 127));
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_DialogueBox::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (mDismissed) return;
    mDismissed = true;
    // Removed by identity: a pop would take whichever screen a change queued
    // earlier puts on top.
    Orvane::ScreenManager::prepRemoveScreen(this);
    Orvane::ScreenManager::flushPrepScreens();
    if (mDismissedEvent) {
        // A copy: the handler may bind another one.
        const auto dismissed = mDismissedEvent;
        dismissed(widgetId);
    }
}

void Screen_DialogueBox::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_DialogueBox::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

} // namespace Plonko
