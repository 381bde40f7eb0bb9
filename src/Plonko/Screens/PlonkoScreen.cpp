#include "Plonko/Screens/PlonkoScreen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <GLES/gl.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/WidgetType.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/Log.h"
#include "Plonko/GameSettings.h"

namespace Plonko {

using Orvane::ScreenCoord;

PlonkoScreen::PlonkoScreen(unsigned int screenId)
    : Orvane::GameScreen(screenId), mWidgetMgr(new Orvane::WidgetManager(this, ScreenCoord::sScreenSize))
{
    mLoaded = false;
}

PlonkoScreen::~PlonkoScreen()
{
    mWidgetMgr->clearAndDestroyAllWidgets();
    delete mWidgetMgr;
}

void PlonkoScreen::beingStacked()
{
    resetFingers();
}

void PlonkoScreen::touchDown(int finger, Orvane::Vector2 position)
{
    // The hand takes over from the keys.
    mWidgetMgr->setKeyFocus(nullptr);
    mWidgetMgr->touchDown(finger, position);
}

void PlonkoScreen::touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition)
{
    mWidgetMgr->touchMoved(finger, position, previousPosition);
}

void PlonkoScreen::touchUp(int finger, Orvane::Vector2 position)
{
    mWidgetMgr->touchUp(finger, position);
}

void PlonkoScreen::resetFingers()
{
    mWidgetMgr->_clearFingers();
}

void PlonkoScreen::commandBegan(Orvane::GameCommand command)
{
    using Orvane::GameCommand;
    // A chosen slider takes Left and Right as moves of its handle, and Return
    // as nothing (a press would set it to its middle).
    if (auto* slider = dynamic_cast<Orvane::Widget_Slider*>(chosenButton())) {
        if (command == GameCommand::Left || command == GameCommand::Right) {
            _nudgeSlider(*slider, command == GameCommand::Right ? 1.0f : -1.0f);
            return;
        }
        if (command == GameCommand::Confirm) return;
    }
    if (command == GameCommand::Confirm) {
        if (Orvane::Widget* chosen = chosenButton()) {
            mWidgetMgr->pressWidget(chosen);
            return;
        }
    }
    const int id = commandButton(command);
    if (id != kNoButton) {
        pressButton(id);
        return;
    }
    const bool direction = command == GameCommand::Up || command == GameCommand::Down ||
                           command == GameCommand::Left || command == GameCommand::Right;
    if (direction) _chooseButton(command);
}

Orvane::Widget* PlonkoScreen::chosenButton() const
{
    Orvane::Widget* chosen = mWidgetMgr->getKeyFocus();
    return chosen != nullptr && chosen->isVisible() && chosen->isEnabled() ? chosen : nullptr;
}

void PlonkoScreen::_chooseButton(Orvane::GameCommand direction)
{
    using Orvane::GameCommand;
    std::vector<Orvane::Widget*> buttons;
    for (Orvane::Widget* w : mWidgetMgr->getWidgetsInOrder()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        const bool button =
            w->getType() == Orvane::WT_PUSH_BUTTON && !static_cast<Orvane::Widget_PushButton*>(w)->isReactOnDown();
        if (button || w->getType() == Orvane::WT_SLIDER) buttons.push_back(w);
    }
    if (buttons.empty()) return;
    if (!mWidgetMgr->getKeyFocusPicture()) mWidgetMgr->setKeyFocusPicture(loadTexture("Content/Textures/UI/chosen.png"));
    Orvane::Widget* from = chosenButton();
    if (from == nullptr) {
        // The first key shows where it stands: the main button, else the top left one.
        Orvane::Widget* first = nullptr;
        if (const int main = commandButton(GameCommand::Confirm); main != kNoButton) first = mWidgetMgr->getWidget(main);
        if (first == nullptr || std::find(buttons.begin(), buttons.end(), first) == buttons.end()) {
            first = *std::min_element(buttons.begin(), buttons.end(), [](Orvane::Widget* a, Orvane::Widget* b) {
                const Orvane::Vector2 p = a->getPosition(), q = b->getPosition();
                return p.Y + 0.5f * p.X < q.Y + 0.5f * q.X;
            });
        }
        mWidgetMgr->setKeyFocus(first);
        return;
    }
    const Orvane::Vector2 way = direction == GameCommand::Left    ? Orvane::Vector2(-1.0f, 0.0f)
                                : direction == GameCommand::Right ? Orvane::Vector2(1.0f, 0.0f)
                                : direction == GameCommand::Up    ? Orvane::Vector2(0.0f, -1.0f)
                                                                  : Orvane::Vector2(0.0f, 1.0f);
    Orvane::Widget* best = nullptr;
    float bestScore = 0.0f;
    for (Orvane::Widget* w : buttons) {
        const Orvane::Vector2 d = w->getPosition() - from->getPosition();
        const float along = d.X * way.X + d.Y * way.Y;
        if (w == from || along <= 1.0f) continue;
        // Straight ahead first: what lies aside counts twice its distance.
        const float aside = std::fabs(d.X * way.Y - d.Y * way.X);
        const float score = along + 2.0f * aside;
        if (best == nullptr || score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    if (best == nullptr) return;
    mWidgetMgr->setKeyFocus(best);
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->playSoundFromGroup(IS_PRESS, 0.5f);
}

void PlonkoScreen::_nudgeSlider(Orvane::Widget_Slider& slider, float way)
{
    const float low = slider.getMinValue(), high = slider.getMaxValue();
    if (!(high > low)) return;
    // A tenth of the way a press, in whole steps of the slider's own.
    const float step = slider.getStep();
    const float tenth = (high - low) * 0.1f;
    const float nudge = step > 0.0f ? step * std::max(1.0f, std::round(tenth / step)) : tenth;
    const float before = slider.getValue();
    // Half a step off zero past the mark: the slider cuts a value to its step
    // toward zero, and a float a hair short of the mark would lose a step.
    const float mark = before + way * nudge;
    const float aim = mark + std::copysign(0.5f * step, mark);
    slider.setValue(std::clamp(aim, low, high));
    if (slider.getValue() == before) return;
    // Reported as a finger's drag reports it.
    Orvane::Widget::WidgetActionRet ret;
    ret.mFloat1 = slider.getValue();
    handleEvent(slider.getId(), ret, &slider);
}

int PlonkoScreen::commandButton(Orvane::GameCommand command) const
{
    (void)command;
    return kNoButton;
}

bool PlonkoScreen::pressButton(int widgetId)
{
    return mWidgetMgr->pressWidget(mWidgetMgr->getWidget(widgetId));
}

void PlonkoScreen::handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event)
{
    if (widget == nullptr || widget->getType() != Orvane::WT_PUSH_BUTTON) return;
    // A button that fires on touch-down is the control itself (its own sound
    // belongs to what it does), so it stays silent here.
    if (static_cast<Orvane::Widget_PushButton*>(widget)->isReactOnDown()) return;
    Orvane::SoundManager* sounds = GameSettings::getSoundManager();
    const bool enabled = widget->isEnabled();
    switch (event) {
    case Orvane::FE_FINGER_DOWN:
        sounds->playSoundFromGroup(enabled ? IS_PRESS : IS_DISABLED, 1.0f);
        break;
    case Orvane::FE_FINGER_LEFT:
        if (enabled) sounds->playSoundFromGroup(IS_LEFT, 0.8f);
        break;
    case Orvane::FE_FINGER_UP:
        if (enabled) sounds->playSoundFromGroup(IS_RELEASE, 1.0f);
        break;
    default:
        break;
    }
}

void PlonkoScreen::getTexturesToLoad(std::vector<std::string>& names)
{
    (void)names;
}

std::vector<Orvane::AABB> PlonkoScreen::getReadoutBoxes() const
{
    return {};
}

std::shared_ptr<Orvane::Texture> PlonkoScreen::loadTexture(const std::string& name)
{
    try {
        return Orvane::TextureManager::getManager()->getTexture(name, false);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("Texture %s could not be loaded: %s", name.c_str(), e.what());
    }
    return nullptr;
}

bool PlonkoScreen::loadLayout(const std::string& relativePath, Orvane::WidgetManager* widgets)
{
    const std::string path = GameSettings::ContentBasePath + relativePath;
    try {
        if (Orvane::WidgetHelper::loadWidgetsXML(path, widgets)) return true;
        Orvane::Log::errorf("Layout %s could not be read", path.c_str());
    } catch (const std::exception& e) {
        Orvane::Log::errorf("Layout %s could not be loaded: %s", path.c_str(), e.what());
    }
    return false;
}

void PlonkoScreen::setScreenProjection(float verticalOffset)
{
    Orvane::GraphicsGL::setOrthoProjection(0.0f, ScreenCoord::sScreenSize.X, verticalOffset + ScreenCoord::sScreenSize.Y,
                                           verticalOffset);
}

} // namespace Plonko
