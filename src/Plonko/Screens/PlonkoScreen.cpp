/*
 * Routes touches and keyboard commands to a screen's widget manager and gives push buttons their
 * sounds. Touches pass straight through, after a touch down has dropped the key focus. Commands
 * either move that focus or end in pressButton, with the virtual commandButton naming the widget,
 * so a derived screen sets its key behaviour by overriding that one method. The static helpers
 * load textures and layouts and turn exceptions into a log line and an empty or false result.
 */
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
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/Log.h"
#include "Plonko/GameSettings.h"

namespace Plonko {

using Orvane::ScreenCoord;

// The widget manager takes the screen size at this moment, so ScreenCoord::sScreenSize has to be
// set before a screen is made.
PlonkoScreen::PlonkoScreen(unsigned int screenId)
    : Orvane::GameScreen(screenId), mWidgetMgr(new Orvane::WidgetManager(this, ScreenCoord::sScreenSize))
{
    mLoaded = false;
}

PlonkoScreen::~PlonkoScreen()
{
    // The widgets are destroyed through the manager, so this has to come before its delete.
    mWidgetMgr->clearAndDestroyAllWidgets();
    delete mWidgetMgr;
}

void PlonkoScreen::beingStacked()
{
    // The call is virtual, so a derived screen that overrides resetFingers also drops its own
    // touches when it is covered.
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
    switch (command) {
    case GameCommand::Left:
    case GameCommand::Right:
    case GameCommand::Up:
    case GameCommand::Down:
    case GameCommand::NextControl:
    case GameCommand::PreviousControl:
        // Movement keys end here even when the focus could not move; they are not offered to
        // commandButton.
        _moveKeyFocus(command);
        return;
    case GameCommand::Confirm:
        // With no focused control to press, Confirm goes on to commandButton like any other
        // command.
        if (mWidgetMgr->pressKeyFocus()) return;
        break;
    default:
        break;
    }
    const int id = commandButton(command);
    if (id != kNoButton) pressButton(id);
}

bool PlonkoScreen::_moveKeyFocus(Orvane::GameCommand command)
{
    using Orvane::GameCommand;
    using Orvane::KeyMove;
    _loadKeyFocusPicture();
    // True means this key was spent on making the focus appear, so the switch below is skipped: a
    // first Right shows the focus and a second one moves it.
    bool moved = mWidgetMgr->showKeyFocus(_firstKeyFocus());
    if (!moved) {
        switch (command) {
        case GameCommand::Left: moved = mWidgetMgr->moveKeyFocus(KeyMove::Left); break;
        case GameCommand::Right: moved = mWidgetMgr->moveKeyFocus(KeyMove::Right); break;
        case GameCommand::Up: moved = mWidgetMgr->moveKeyFocus(KeyMove::Up); break;
        case GameCommand::Down: moved = mWidgetMgr->moveKeyFocus(KeyMove::Down); break;
        case GameCommand::NextControl: moved = mWidgetMgr->stepKeyFocus(1); break;
        case GameCommand::PreviousControl: moved = mWidgetMgr->stepKeyFocus(-1); break;
        default: break;
        }
    }
    // A slider's handle is heard by what it sets.
    const Orvane::Widget* focus = mWidgetMgr->getKeyFocus();
    if (moved && focus != nullptr && focus->getType() != Orvane::WT_SLIDER) {
        if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->playSoundFromGroup(IS_PRESS, 0.5f);
    }
    return moved;
}

Orvane::Widget* PlonkoScreen::_firstKeyFocus()
{
    // The starting control is the one Confirm would press, so overriding commandButton sets both
    // at once.
    const int main = commandButton(Orvane::GameCommand::Confirm);
    return main != kNoButton ? mWidgetMgr->getWidget(main) : nullptr;
}

Orvane::Widget* PlonkoScreen::chosenButton() const
{
    return mWidgetMgr->getKeyFocus();
}

int PlonkoScreen::chosenButtonId() const
{
    const Orvane::Widget* chosen = chosenButton();
    // kNoButton can be handed back to chooseButton, which ignores it, so a caller may save and
    // restore the choice without testing it.
    return chosen != nullptr ? chosen->getId() : kNoButton;
}

void PlonkoScreen::chooseButton(int widgetId)
{
    if (widgetId == kNoButton) return;
    Orvane::Widget* widget = mWidgetMgr->getWidget(widgetId);
    // An id from an earlier instance of the screen may now name no widget, or one that cannot take
    // the focus; the current focus is then left alone.
    if (widget == nullptr || !widget->canTakeKeyFocus()) return;
    _loadKeyFocusPicture();
    mWidgetMgr->setKeyFocus(widget);
}

void PlonkoScreen::_loadKeyFocusPicture()
{
    // Fetched on first use, so a screen that is never driven by keys does not load it.
    if (!mWidgetMgr->getKeyFocusPicture()) mWidgetMgr->setKeyFocusPicture(loadTexture("Content/Textures/UI/chosen.png"));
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
    // The type test must come before the static_cast below, which checks nothing itself.
    if (widget == nullptr || widget->getType() != Orvane::WT_PUSH_BUTTON) return;
    // A button that fires on touch-down is the control itself (its own sound
    // belongs to what it does), so it stays silent here.
    if (static_cast<Orvane::Widget_PushButton*>(widget)->isReactOnDown()) return;
    Orvane::SoundManager* sounds = GameSettings::getSoundManager();
    const bool enabled = widget->isEnabled();
    switch (event) {
    case Orvane::FE_FINGER_DOWN:
        // A disabled button answers the finger going down with IS_DISABLED and stays silent when
        // the finger leaves or lifts.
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
        // The exception stops here, so callers have to expect an empty pointer.
        Orvane::Log::errorf("Texture %s could not be loaded: %s", name.c_str(), e.what());
    }
    return nullptr;
}

bool PlonkoScreen::loadLayout(const std::string& relativePath, Orvane::WidgetManager* widgets)
{
    // The two parts are joined without a separator, so the slash has to come from one of them.
    const std::string path = GameSettings::ContentBasePath + relativePath;
    try {
        // A failure shows up either as a false result or as an exception; both are logged and end
        // in the same false return.
        if (Orvane::WidgetHelper::loadWidgetsXML(path, widgets)) return true;
        Orvane::Log::errorf("Layout %s could not be read", path.c_str());
    } catch (const std::exception& e) {
        Orvane::Log::errorf("Layout %s could not be loaded: %s", path.c_str(), e.what());
    }
    return false;
}

void PlonkoScreen::setScreenProjection(float verticalOffset)
{
    // The larger y is passed as the bottom edge, which makes y grow downwards: on a 480 x 320
    // screen with an offset of 20, the bottom is 340 and the top is 20.
    Orvane::GraphicsGL::setOrthoProjection(0.0f, ScreenCoord::sScreenSize.X, verticalOffset + ScreenCoord::sScreenSize.Y,
                                           verticalOffset);
}

} // namespace Plonko
