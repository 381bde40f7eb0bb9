#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/GUI/WidgetManagerEventHandler.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Plonko/Restorable.h"
#include "Plonko/Screens/ScreenId.h"

namespace Orvane {
class Texture;
class WidgetManager;
} // namespace Orvane

namespace Plonko {

// The base of every screen of the game: one widget manager of the screen's
// size fed with the screen's touches, one sprite batch, an optional
// background, and the interface sounds of push buttons. A screen covered by
// another forgets every touch in progress. Screens are made with new and
// owned by the screen manager from the moment they are queued.
class PlonkoScreen : public Orvane::GameScreen, public Restorable, public Orvane::WidgetManagerEventHandler {
public:
    // Sound groups of the interface sounds.
    enum InterfaceSound : int { IS_PRESS = 0, IS_RELEASE = 1, IS_LEFT = 2, IS_DISABLED = 3 };

    explicit PlonkoScreen(unsigned int screenId);
    ~PlonkoScreen() override;

    void beingStacked() override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    // The arrows and Tab move the keyboard's focus over the screen's
    // controls (WidgetManager: the first key shows it on the main button,
    // else the first control) and Return presses the focused one, else the
    // main button. Any other command presses the screen's own button for it
    // (commandButton), as a tap would. A touch hides the focus.
    void commandBegan(Orvane::GameCommand command) override;
    // The widget a command other than the arrows and Tab presses on this
    // screen: its back, close or "No" button for Back, its main button for
    // Confirm (while no control has the focus); kNoButton for none (here).
    virtual int commandButton(Orvane::GameCommand command) const;
    static constexpr int kNoButton = std::numeric_limits<int>::min();
    // Presses this screen's widget of that id as a tap would (reported at
    // its next update); false when there is no such widget to press.
    bool pressButton(int widgetId);
    // The control keys have chosen, while it can take the focus; else null.
    Orvane::Widget* chosenButton() const;
    // The id of that control, kNoButton for none; and the focus given to the
    // control of an id (shown at once), as a screen made again in place of
    // itself keeps what keys had chosen. Nothing for an id it has no control of.
    int chosenButtonId() const;
    void chooseButton(int widgetId);

    void handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event) override;
    // Screens with textures to bring in ahead add their names; none here.
    virtual void getTexturesToLoad(std::vector<std::string>& names);
    // What the screen draws itself, not as widgets, that the player reads
    // while it is on top (a level's timer), as boxes in screen pixels: the
    // overlay's banner keeps clear of them as of visible labels. None here.
    virtual std::vector<Orvane::AABB> getReadoutBoxes() const;

    // The texture of the cache, or an empty pointer after a logged line when
    // it cannot be loaded: a missing picture leaves a gap, never a crash.
    static std::shared_ptr<Orvane::Texture> loadTexture(const std::string& name);
    // Loads a layout file under the content folder into widgets; false after
    // a logged line when it cannot be read or one of its textures cannot be
    // loaded (the widgets made before that stay).
    static bool loadLayout(const std::string& relativePath, Orvane::WidgetManager* widgets);
    // The y-down projection over the screen in pixels, its top edge at
    // verticalOffset, with identity model-view.
    static void setScreenProjection(float verticalOffset = 0.0f);

    Orvane::WidgetManager* mWidgetMgr;
    Orvane::SpriteBatch mSpriteBatch;
    std::shared_ptr<Orvane::Texture> mBGTexture;
protected:
    // What the first key shows chosen: the main button (commandButton for
    // Confirm); null lets the first control in reading order have it.
    virtual Orvane::Widget* _firstKeyFocus();
    void _loadKeyFocusPicture();
    // An arrow, Tab or Shift+Tab on the keyboard's focus; false when the
    // focus stays where it is.
    bool _moveKeyFocus(Orvane::GameCommand command);

public:
    // Made to rebuild a saved stack after a restart: what the screen counted
    // or reported when it first came (a play, a level's outcome) was counted
    // then, and is not counted again.
    bool mRebuilt = false;
};

} // namespace Plonko
