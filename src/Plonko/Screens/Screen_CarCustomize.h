#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Screens/PaintBrush.h"
#include "Plonko/Screens/PaintCanvas.h"
#include "Plonko/Screens/PaintStrokes.h"
#include "Plonko/Screens/PaintSurface.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenId.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/World/GeometryBatch.h"

namespace Orvane {
class SoundEffectInstance;
class Texture;
} // namespace Orvane

namespace QuivoPhysics {
class World;
}

namespace Plonko {

class Car;

// The garage's paint editor: the player paints a new car skin, or repaints
// one of their own, on a 256 x 256 canvas with the car's outline over it to
// show where the chassis and the tyres take their texels from. Finishing
// saves the skin as a PNG in the user store (a new skin also gets its
// CarMaterialInfo row); the editor can also start over, delete the skin and
// export the picture. It always leaves for a new chooser, pushed directly
// (the chooser loads itself as it enters). The painting itself is
// PaintCanvas, PaintBrush and PaintStrokes; this screen wires them to the
// texture, the widgets, the dialogues and the files.
class Screen_CarCustomize : public PlonkoScreen, public Orvane::MessageReceiver {
public:
    static constexpr ScreenId kScreenId = SID_CAR_CUSTOMIZE;
    static constexpr int kStrokeSoundGroup = 21;
    enum WidgetId : int {
        W_NEXT_BRUSH = 0,
        W_COLOUR = 1,
        W_UNDO = 2,
        W_START_OVER = 3,
        W_DELETE = 4,
        W_PICKER = 5,
        W_FINISH = 6,
        W_COLOUR_LABEL = 7,
        W_EXPORT = 8,
        W_CANVAS = 9, // the canvas as a control of the keys (made in code)
    };
    // The brush cursor of the keys crosses the canvas at this speed while an
    // arrow is held, in screen pixels a second, and at the fast one once held
    // for a second.
    static constexpr float kCursorSpeed = 80.0f;
    static constexpr float kCursorFastSpeed = 240.0f;
    using BrushInfo = Plonko::BrushInfo;

    // The skin folder and the file that carries the canvas to the photo
    // album and across a suspension.
    static std::string skinFolder();
    static std::string tempPath();

    Screen_CarCustomize();
    ~Screen_CarCustomize() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back closes the open palette, else presses Finish (which asks to save a changed painting).
    int commandButton(Orvane::GameCommand command) const override;
    // While the canvas has the keys' focus the arrows move the brush cursor
    // (update moves it while they are held) and Return (A) paints while held;
    // Tab, or an arrow pressed again against the canvas's edge, leaves the
    // canvas for the buttons, which are chosen as on every screen.
    void commandBegan(Orvane::GameCommand command) override;
    void commandEnded(Orvane::GameCommand command) override;
    // Where the keys' brush cursor stands, in screen pixels (the canvas's middle at first).
    Orvane::Vector2 getKeyCursor() const { return mKeyCursor; }
    bool isKeyPainting() const { return mKeyPainting; }
    bool messageRx(const Orvane::Message& message) override;

    // The answers to the four questions (1 = YES).
    void _newDrawingConfirmation(Screen_DialogueBox::ButtonName button);
    void _deleteDrawingConfirmation(Screen_DialogueBox::ButtonName button);
    void _confirmedSave(Screen_DialogueBox::ButtonName button);
    void _confirmedExport(Screen_DialogueBox::ButtonName button);

    // The brush query's per-row callback; the screen is its argument.
    static int sqlBrushCallbackPerRow(void* screen, int columnCount, char** values, char** columnNames);
    void _addBrush(int columnCount, char** values, char** columnNames);
    // Makes a brush current and tints it: a negative index is the last
    // brush, one past the last the first. Nothing happens without brushes.
    void _loadBrush(int index);
    void _goUndo();
    Orvane::Vector2 _screenToTexture(const Orvane::Vector2& p) const { return mStrokes.screenToTexture(p); }

    // Set by the opener before the push: true paints a new skin, false
    // repaints GameSettings::SelectedMaterial.
    bool mNewDrawing = true;
    bool mExitRequested = false;
    bool mColorPickerOpen = false;
    // Changed since it was opened (a stroke ended, or a changed canvas restored from a suspension).
    bool mModified = false;

    std::vector<BrushInfo> mBrushes;
    int mBrushIndex = -1;
    float mBrushOpacity = 0.4f;
    int mBrushSteps = 12;
    Orvane::Color mBrushColor;

    std::shared_ptr<Orvane::Texture> mCanvasTexture;
    std::shared_ptr<Orvane::Texture> mBrushTexture;
    std::shared_ptr<Orvane::Texture> mPaperTexture;
    std::shared_ptr<Orvane::Texture> mUndoIconEnabled;
    std::shared_ptr<Orvane::Texture> mUndoIconDisabled;
    PaintBrush mBrush;
    PaintStrokes mStrokes;

private:
    // The first key chooses the canvas.
    Orvane::Widget* _firstKeyFocus() override;
    // Shows the canvas through the canvas texture.
    class TextureSurface : public PaintSurface {
    public:
        explicit TextureSurface(Screen_CarCustomize& screen) : mScreen(screen) {}
        void uploadRect(int x, int y, int width, int height) override;
        void uploadAll() override;

    private:
        Screen_CarCustomize& mScreen;
    };

    void _chooseCanvas();
    // The texture as the canvas; false (nothing changed) unless it is a
    // 256 x 256 RGBA texture with its pixels.
    bool _adoptCanvasTexture(const std::shared_ptr<Orvane::Texture>& texture);
    void _blankCanvas();
    void _buildUI();
    void _readBrushes();
    // The brush picture of the texture as the current brush; false unless square.
    bool _setBrushImage(Orvane::Texture& texture);
    void _buildCar();
    void _syncUndoButton();
    void _showAllWidgets(bool visible);
    // Closes the palette; the brush keeps the colour chosen.
    void _closePicker();
    // The question, pushed; the dialogue is the screen manager's.
    Screen_DialogueBox* _ask(const std::string& key1, const std::string& key2, void (Screen_CarCustomize::*answer)(int));
    void _tell(const std::string& line1, const std::string& line2);
    void _startExit();
    // False when the skin could not be written (the player is told, the old skin stays).
    bool _saveImage();
    void _goChooser();
    void _drawCarOutline();
    bool _canvasHasKeys() const;
    // Moves the keys' cursor by the arrows held, painting on while Return is held.
    void _moveKeyCursor(float dt);
    void _endKeyStroke();
    void _drawKeyCursor();
    std::string _skinPath() const;

    TextureSurface mSurface{*this};
    PaintCanvas mCanvas{&mSurface};
    Orvane::SoundEffectInstance* mStrokeSound = nullptr;
    QuivoPhysics::World* mWorld = nullptr;
    Car* mCar = nullptr;
    GeometryBatch mOutline{500, 1000};
    // The brush and colour at entry: the settings are written on leaving only when they changed.
    int mEntryBrush = 0;
    Orvane::Color mEntryBrushColor;
    // A skin that could not be opened: the player is told at the next update.
    bool mShowLoadError = false;
    // Set once the screen leaves, so a second finger starts nothing more.
    bool mLeaving = false;
    Orvane::Vector2 mKeyCursor;
    bool mKeyPainting = false;
    float mCursorHeldTime = 0.0f; // seconds an arrow has moved the cursor without a pause
};

} // namespace Plonko
