/*
 * A skin is painted here: fingers or a key-driven cursor feed mStrokes, which update steps into
 * the pixels of mCanvas, and TextureSurface copies those pixels to the texture that draw shows
 * under the car's outline. Entering picks the canvas first, then builds the widgets, reads the
 * brushes from the database and builds the car, since later steps use what earlier ones set up.
 * Widget actions arrive in handleEvent, which changes the brush, undoes, or puts a question on top
 * whose answer comes back to a member function. Leaving goes through mExitRequested, which update
 * turns into a fresh car chooser.
 */
#include "Plonko/Screens/Screen_CarCustomize.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>

#include <GLES/gl.h>
#include <sqlite3.h>

#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_KeyTarget.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SafePath.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::Color;
using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::TextManager;
using Orvane::TextureManager;
using Orvane::Vector2;

namespace {

const char* const kLayout = "/Data/SN_CarCustomize.xml";
const char* const kBlankCanvas = "Content/Textures/Cars/test.jpg";
// Joined to the file names of the BrushInfo rows by plain concatenation, so this folder and the
// icon folder must keep their trailing slash.
const char* const kBrushFolder = "Content/Textures/Brushes/";
const char* const kIconFolder = "Content/Textures/UI/";
// The outline band over the canvas: 4 screen pixels, black at half alpha, centred on the edge.
const Color kOutlineColour(0, 0, 0, 128);
constexpr float kOutlineWidth = 4.0f;

} // namespace

// Copies one changed rectangle. Its corner is passed twice because it lies at the same place in
// the canvas pixels and in the texture, and kSize is the row length of the whole canvas, not of
// the rectangle.
void Screen_CarCustomize::TextureSurface::uploadRect(int x, int y, int width, int height)
{
    if (!mScreen.mCanvasTexture) return;
    mScreen.mCanvasTexture->setData(mScreen.mCanvas.getPixels(), x, y, x, y, width, height, PaintCanvas::kSize);
}

// Passes no size, so it counts on _adoptCanvasTexture having let in nothing but a kSize by kSize
// texture.
void Screen_CarCustomize::TextureSurface::uploadAll()
{
    if (mScreen.mCanvasTexture) mScreen.mCanvasTexture->setData(mScreen.mCanvas.getPixels());
}

// The brush colour is taken from the settings here, before enter, because _buildUI shows it in the
// picker and the label before _loadBrush has run.
Screen_CarCustomize::Screen_CarCustomize()
    : PlonkoScreen(kScreenId), Orvane::MessageReceiver(Orvane::MC_PLATFORM),
      mBrushColor(GameSettings::SelectedBrushColor), mWorld(new QuivoPhysics::World(10))
{
}

// The car was built with a pointer to mWorld, so it goes before the world does. The sound is
// usually null by now, as exit has deleted it.
Screen_CarCustomize::~Screen_CarCustomize()
{
    delete mStrokeSound;
    delete mCar;
    delete mWorld;
}

void Screen_CarCustomize::enter()
{
    mLeaving = false;
    mExitRequested = false;
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) {
        // Entering again replaces the sound of the time before instead of leaking it.
        delete mStrokeSound;
        mStrokeSound = sounds->newSoundFromGroup(kStrokeSoundGroup);
    }
    _chooseCanvas();
    // The canvas rectangle is read from mStrokes just below and again in _buildUI, so the screen
    // size has to be set first.
    mStrokes.setScreenSize(ScreenCoord::sScreenSize);
    const Orvane::Rect& canvas = mStrokes.getCanvasRect();
    mKeyCursor = canvas.UpperLeft + canvas.Size * 0.5f;
    _buildUI();
    // Both values must be noted before _loadBrush writes the settings, or exit would find no
    // difference and would not save.
    mEntryBrush = GameSettings::SelectedBrush;
    mEntryBrushColor = GameSettings::SelectedBrushColor;
    _readBrushes();
    _loadBrush(GameSettings::SelectedBrush);
    _syncUndoButton();
    _buildCar();
    if (DrawOnTop* onTop = DrawOnTop::getInstancePtr()) onTop->showHideStarCount(false);
}

// Takes a texture as the canvas, with its pixels copied into mCanvas so that both start as the
// same picture. On false mCanvasTexture is still the one from before, and the caller decides what
// to use instead.
bool Screen_CarCustomize::_adoptCanvasTexture(const std::shared_ptr<Orvane::Texture>& texture)
{
    // Skins are 256 x 256; any other size would be painted out of bounds or stretched.
    if (!texture || texture->getWidth() != PaintCanvas::kSize || texture->getHeight() != PaintCanvas::kSize) {
        return false;
    }
    try {
        if (!mCanvas.setPixels(texture->getData())) return false;
    } catch (const std::exception&) {
        return false; // not an RGBA image
    }
    mCanvasTexture = texture;
    return true;
}

void Screen_CarCustomize::_blankCanvas()
{
    std::shared_ptr<Orvane::Texture> blank = loadTexture(kBlankCanvas);
    if (!_adoptCanvasTexture(blank)) {
        // Painting still works on the canvas's own pixels; there is only nothing to show them on.
        Orvane::Log::errorf("the blank canvas {%s} is not a 256 x 256 picture", kBlankCanvas);
        mCanvasTexture.reset();
    }
    // The picture file supplies a texture of the right size; what it shows is painted over with
    // white.
    mCanvas.fill(Color::White);
}

void Screen_CarCustomize::_chooseCanvas()
{
    if (mCanvasTexture) return; // restored from a suspension
    if (mNewDrawing) {
        _blankCanvas();
        return;
    }
    const std::string& name = GameSettings::SelectedMaterial.mFilename;
    std::shared_ptr<Orvane::Texture> skin;
    // A name that fails the test never becomes part of a path. The skin then stays null, which
    // _adoptCanvasTexture refuses, so a bad name, a missing file and a wrong size all end in the
    // same branch.
    if (SafePath::isPlainFileName(name)) skin = loadTexture(_skinPath());
    if (!_adoptCanvasTexture(skin)) {
        Orvane::Log::errorf("the skin {%s} cannot be painted: a fresh canvas instead", name.c_str());
        // The screen carries on as if opened for a new drawing. The notice is left to update,
        // through the flag, rather than pushed while the screen is still being entered.
        mNewDrawing = true;
        mShowLoadError = true;
        _blankCanvas();
    }
}

// Widgets are looked up by id and cast; when the layout lacks one, or has another type under that
// id, its step is skipped and the rest of the screen still works.
void Screen_CarCustomize::_buildUI()
{
    loadLayout(kLayout, mWidgetMgr);
    mPaperTexture = loadTexture("Content/Textures/BG/1paper.pvr4");
    mUndoIconEnabled = loadTexture("Content/Textures/UI/brush_icon_undo_enabled.png");
    mUndoIconDisabled = loadTexture("Content/Textures/UI/brush_icon_undo_disabled.png");
    if (auto* picker = dynamic_cast<Orvane::Widget_ColorPicker*>(mWidgetMgr->getWidget(W_PICKER))) {
        picker->setSelection(mBrushColor, false);
    }
    if (auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_COLOUR_LABEL))) {
        label->setBGColor(mBrushColor);
    }
    // The canvas takes its touches itself; for the keys it is a control too,
    // with the brush cursor for its frame.
    const Orvane::Rect& canvas = mStrokes.getCanvasRect();
    mWidgetMgr->addWidget(new Orvane::Widget_KeyTarget(W_CANVAS, canvas.UpperLeft + canvas.Size * 0.5f, canvas.Size), 5);
}

void Screen_CarCustomize::_readBrushes()
{
    mBrushes.clear();
    // The order of the fields matters: BrushInfo::fromRow is given the values without the column
    // names, so it has to go by position.
    const std::string sql = "SELECT " + QuivoConstant::BrushInfoFieldNames[0] + ", " +
                             QuivoConstant::BrushInfoFieldNames[1] + ", " + QuivoConstant::BrushInfoFieldNames[2] +
                             ", " + QuivoConstant::BrushInfoFieldNames[3] + " FROM BrushInfo";
    char* error = nullptr;
    if (sqlite3_exec(GameSettings::Database, sql.c_str(), &Screen_CarCustomize::sqlBrushCallbackPerRow, this,
                     &error) != SQLITE_OK) {
        // With a null database sqlite3_exec fails without setting the message, hence the fallback
        // text. sqlite3_free accepts null, and rows read before an error stay in mBrushes.
        std::fprintf(stderr, "SQL error: %s\n", error != nullptr ? error : "no database");
        sqlite3_free(error);
    }
    if (mBrushes.empty()) Orvane::Log::error("no usable brush in BrushInfo: the canvas cannot be painted");
}

// SQLite calls back through a plain function pointer, so this is static and gets the screen as its
// first argument. Returning anything but 0 would stop the query at this row.
int Screen_CarCustomize::sqlBrushCallbackPerRow(void* screen, int columnCount, char** values, char** columnNames)
{
    std::printf("Screen_CarCustomize::sqlBrushCallbackPerRow\n");
    GameSettings::outputQueryResults(columnCount, values, columnNames);
    static_cast<Screen_CarCustomize*>(screen)->_addBrush(columnCount, values, columnNames);
    return 0;
}

// A brush index is a position among the accepted rows, not a row number: of three rows with a bad
// second one, the third becomes brush 1.
void Screen_CarCustomize::_addBrush(int columnCount, char** values, char** columnNames)
{
    (void)columnNames;
    BrushInfo brush;
    if (BrushInfo::fromRow(columnCount, values, brush)) {
        mBrushes.push_back(brush);
    } else {
        Orvane::Log::warning("a BrushInfo row with a missing column, a bad name or a bad number was skipped");
    }
}

// Makes a brush current and tints it with mBrushColor. The index wraps: with 5 brushes, 5 gives 0
// and -1 gives 4, and a saved index past the end also gives 0.
void Screen_CarCustomize::_loadBrush(int index)
{
    if (mBrushes.empty()) return;
    const int count = static_cast<int>(mBrushes.size());
    if (index < 0) index = count - 1;
    if (index > count - 1) index = 0;
    // For the brush already loaded the picture is not read again and just the tint below is
    // renewed, which is how _closePicker applies a new colour. The isLoaded test lets an index
    // whose picture failed be tried again.
    if (index != mBrushIndex || !mBrush.isLoaded()) {
        const BrushInfo& info = mBrushes[static_cast<std::size_t>(index)];
        std::shared_ptr<Orvane::Texture> texture = loadTexture(kBrushFolder + info.TextureFilename);
        bool loaded = false;
        if (texture) {
            try {
                loaded = _setBrushImage(*texture);
            } catch (const std::exception&) {
                loaded = false;
            }
        }
        if (!loaded) {
            // The brush before stays current; a brush is never read past its rows.
            Orvane::Log::errorf("brush {%s} is not a square RGBA picture: not used", info.TextureFilename.c_str());
            if (mBrushIndex < 0) mBrushIndex = index; // so "next brush" moves on from here
            return;
        }
        mBrushIndex = index;
        mBrushTexture = texture;
        mBrushOpacity = info.Opacity;
        mBrushSteps = info.Steps;
        if (auto* button = dynamic_cast<Orvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_NEXT_BRUSH))) {
            if (auto icon = loadTexture(kIconFolder + info.IconFilename)) button->setTexture(icon);
        }
    }
    // Reached with a loaded brush alone, so a failed load leaves the settings as they were. The
    // settings are changed in memory here; exit writes them out.
    mBrush.tint(mBrushColor, mBrushOpacity);
    GameSettings::SelectedBrush = mBrushIndex;
    GameSettings::SelectedBrushColor = mBrushColor;
}

// Cuts the picture out of its padded texture row by row. A 48 x 48 picture in a 64 x 64 texture
// has row y starting at y * 64, and the first 48 pixels of it are taken: 2304 of 4096.
bool Screen_CarCustomize::_setBrushImage(Orvane::Texture& texture)
{
    Orvane::PixelBuffer padded = texture.getData();
    // A picture whose sides are not powers of two sits in the top-left corner
    // of a larger texture: the brush is the picture alone.
    const int stride = static_cast<int>(texture.getWidth());
    const int width = static_cast<int>(texture.getContentSize().X);
    const int height = static_cast<int>(texture.getContentSize().Y);
    // The null test has to stand first, as the last one reads the buffer's size. Together they
    // keep the row copy below inside the buffer.
    if (!padded || width <= 0 || height <= 0 || width > stride ||
        static_cast<std::size_t>(height) * static_cast<std::size_t>(stride) > padded->size()) {
        return false;
    }
    std::vector<Color> image;
    image.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto row = padded->begin() + static_cast<std::ptrdiff_t>(y) * stride;
        image.insert(image.end(), row, row + width);
    }
    return mBrush.setImage(image, width, height);
}

// Builds the car whose outline helps place the paint. mCar is null whenever this fails, and
// _drawCarOutline then draws nothing.
void Screen_CarCustomize::_buildCar()
{
    delete mCar;
    mCar = nullptr;
    const std::string& car = GameSettings::SelectedCar;
    if (!SafePath::isPlainFileName(car)) return;
    std::string path = GameSettings::ContentBasePath + "/Cars/" + car;
    // The game's own content is tried first, so a car there wins over one of the same name in the
    // user's store.
    if (!Orvane::FileHelper::fileExists(path)) path = GameSettings::UserStoreBasePath + "/Cars/" + car;
    try {
        // If the constructor throws, the language frees the memory and the assignment never
        // happens.
        mCar = new Car(path, mWorld, Vector2::Zero, 2, 3, GameSettings::ReplayManager);
    } catch (const std::exception&) {
        mCar = nullptr;
    }
    if (mCar != nullptr && !mCar->isValid()) {
        // Without a chassis there is no outline to show; the canvas works all the same.
        delete mCar;
        mCar = nullptr;
    }
    if (mCar == nullptr) Orvane::Log::warningf("car {%s} could not be built: no outline over the canvas", path.c_str());
}

// Settings are written out just when the brush or its colour differs from what enter noted, so a
// visit that changes neither costs no write.
void Screen_CarCustomize::exit()
{
    delete mStrokeSound;
    mStrokeSound = nullptr;
    if (GameSettings::SelectedBrush != mEntryBrush || GameSettings::SelectedBrushColor != mEntryBrushColor) {
        GameSettings::saveSettings();
    }
}

void Screen_CarCustomize::beingStacked()
{
    PlonkoScreen::beingStacked();
    // Fingers down now lift on the screen on top; they must not hold a stroke open.
    mStrokes.resetFingers();
    // Cleared directly rather than through _endKeyStroke, which would report a lift to mStrokes
    // after its fingers have already been reset.
    mKeyPainting = false;
}

void Screen_CarCustomize::regainedTop() {}

void Screen_CarCustomize::resetFingers()
{
    PlonkoScreen::resetFingers();
    mStrokes.resetFingers();
    mKeyPainting = false;
}

void Screen_CarCustomize::touchDown(int finger, Vector2 position)
{
    // The hand takes over from the keys.
    _endKeyStroke();
    mStrokes.touchDown(mColorPickerOpen);
    PlonkoScreen::touchDown(finger, position);
}

void Screen_CarCustomize::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    mStrokes.touchMoved(position, previousPosition, mColorPickerOpen);
    PlonkoScreen::touchMoved(finger, position, previousPosition);
}

void Screen_CarCustomize::touchUp(int finger, Vector2 position)
{
    mStrokes.touchUp(position);
    PlonkoScreen::touchUp(finger, position);
}

// Cursor movement and painting stand still while the palette is open; the widgets are updated
// either way.
void Screen_CarCustomize::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (!mColorPickerOpen) {
        // Moved before the step, so that the stretch covered in this frame is handed to mStrokes
        // in time to be painted in it.
        _moveKeyCursor(dt);
        const PaintStrokes::StepResult step = mStrokes.step(mCanvas, mBrush, mBrushSteps);
        if (step.strokeEnded) {
            mModified = true;
            _syncUndoButton();
        }
        if (mStrokeSound != nullptr) {
            if (step.soundOn) mStrokeSound->resume();
            else mStrokeSound->pause();
        }
    }
    if (mExitRequested) {
        // Cleared before acting, so the request is served once. The return keeps the rest of
        // update from working on a screen that has just been replaced.
        mExitRequested = false;
        _goChooser();
        return;
    }
    if (mShowLoadError) {
        mShowLoadError = false;
        _tell(TextManager::getString("CAR_CUSTOMIZE_LOAD_ERROR"), TextManager::getString("CAR_CUSTOMIZE_LOAD_ERROR_2"));
    }
    mWidgetMgr->update(dt);
}

void Screen_CarCustomize::_goChooser()
{
    // From now on handleEvent ignores widget actions and the canvas no longer takes keys, so
    // nothing can start a second departure.
    mLeaving = true;
    // No loading screen: the chooser's own enter loads it at once, so the
    // player goes from the canvas straight to the car wearing the skin.
    ScreenManager::replaceAllScreens(new Screen_CarChooser());
}

// Has to follow whatever changes the number of undo levels: enter, the end of a stroke and an undo
// call it. A missing icon leaves the old picture on the button.
void Screen_CarCustomize::_syncUndoButton()
{
    Orvane::Widget* undo = mWidgetMgr->getWidget(W_UNDO);
    if (undo == nullptr) return;
    const bool enabled = mCanvas.getUndoCount() > 0;
    undo->setEnabled(enabled);
    if (auto* button = dynamic_cast<Orvane::Widget_PushButton*>(undo)) {
        const auto& icon = enabled ? mUndoIconEnabled : mUndoIconDisabled;
        if (icon) button->setTexture(icon);
    }
}

// mModified is left alone, so finishing still asks about saving even after every stroke has been
// undone.
void Screen_CarCustomize::_goUndo()
{
    if (mCanvas.goUndo()) _syncUndoButton();
}

// Layer 0 is the paper, the canvas and the outline; layer 1 is the widgets and the key cursor
// above them.
void Screen_CarCustomize::draw(int layer)
{
    if (layer == 0) {
        mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
        setScreenProjection();
        // The canvas is drawn around the screen's centre while the key cursor works from the
        // rectangle's UpperLeft, so the rectangle must stay centred or the two would drift apart.
        const Vector2 centre = ScreenCoord(Vector2(0.5f, 0.5f), Vector2()).toScreen();
        const Orvane::Rect& rect = mStrokes.getCanvasRect();
        const Orvane::Rect whole(0.0f, 0.0f, 1.0f, 1.0f);
        if (mPaperTexture) {
            mSpriteBatch.drawQuad(0, mPaperTexture, centre, 0.0f, ScreenCoord::sScreenSize, whole, Color::White);
            // A one-pixel frame around the canvas.
            mSpriteBatch.drawQuad(1, mPaperTexture, centre, 0.0f, rect.Size + Vector2(2.0f, 2.0f), whole, Color::Black);
        }
        if (mCanvasTexture) {
            mSpriteBatch.drawQuad(2, mCanvasTexture, centre, 0.0f, rect.Size,
                                  Orvane::Rect(Vector2(0.0f, 0.0f), mCanvasTexture->getMaxUV()), Color::White);
        }
        // The queued quads must be drawn before the outline, which replaces the projection and
        // would otherwise end up beneath the canvas.
        mSpriteBatch.flush();
        if (!mColorPickerOpen) _drawCarOutline();
    } else if (layer == 1) {
        mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
        setScreenProjection();
        mWidgetMgr->drawAll(mSpriteBatch);
        _drawKeyCursor();
        mSpriteBatch.flush();
    }
}

// The one test shared by moving, drawing and pressing with the key cursor, so that they agree on
// when arrows belong to the canvas rather than to the widgets.
bool Screen_CarCustomize::_canvasHasKeys() const
{
    const Orvane::Widget* chosen = chosenButton();
    return chosen != nullptr && chosen->getId() == W_CANVAS && !mColorPickerOpen && !mLeaving;
}

Orvane::Widget* Screen_CarCustomize::_firstKeyFocus()
{
    return mWidgetMgr->getWidget(W_CANVAS);
}

void Screen_CarCustomize::_moveKeyCursor(float dt)
{
    using Orvane::GameCommand;
    if (!_canvasHasKeys()) {
        // Losing the keys in mid-stroke lifts the brush, or the line would stay open with nothing
        // left to end it.
        _endKeyStroke();
        mCursorHeldTime = 0.0f;
        return;
    }
    const auto held = [](GameCommand command) { return ScreenManager::isCommandHeld(command) ? 1.0f : 0.0f; };
    // Opposite directions held together cancel out. Down counts as positive because y grows
    // downwards, and a diagonal moves at full speed along both axes.
    const Vector2 way(held(GameCommand::Right) - held(GameCommand::Left), held(GameCommand::Down) - held(GameCommand::Up));
    if (way.X == 0.0f && way.Y == 0.0f) {
        mCursorHeldTime = 0.0f;
        return;
    }
    // Slow for a careful line, faster once held.
    const float speed = mCursorHeldTime >= 1.0f ? kCursorFastSpeed : kCursorSpeed;
    mCursorHeldTime += dt;
    const Orvane::Rect& canvas = mStrokes.getCanvasRect();
    const Vector2 before = mKeyCursor;
    // The clamp lands exactly on the edge, which commandBegan relies on to tell that the cursor
    // can go no further.
    mKeyCursor = Vector2(std::clamp(before.X + way.X * speed * dt, canvas.UpperLeft.X, canvas.UpperLeft.X + canvas.Size.X),
                         std::clamp(before.Y + way.Y * speed * dt, canvas.UpperLeft.Y, canvas.UpperLeft.Y + canvas.Size.Y));
    if (mKeyPainting && !(mKeyCursor == before)) mStrokes.touchMoved(mKeyCursor, before, false);
}

// Does nothing when no key stroke is open, so it can be called in every frame and at every touch.
void Screen_CarCustomize::_endKeyStroke()
{
    if (!mKeyPainting) return;
    mKeyPainting = false;
    mStrokes.touchUp(mKeyCursor);
}

void Screen_CarCustomize::_drawKeyCursor()
{
    if (!_canvasHasKeys()) return;
    const std::shared_ptr<Orvane::Texture>& ring = mWidgetMgr->getKeyFocusPicture();
    if (!ring) return;
    // The brush's own width on the canvas, ringed in its colour; a few
    // pixels at least, so a fine brush still shows where it stands.
    const Orvane::Rect& canvas = mStrokes.getCanvasRect();
    // Brush pixels scaled to screen pixels: a brush 32 wide on a 256-pixel canvas shown 512 wide
    // covers 64, giving a ring of 70. One 4 wide covers 8, is raised to 12, and gets a ring of 18.
    const float width = static_cast<float>(mBrush.getWidth()) * canvas.Size.X / static_cast<float>(PaintCanvas::kSize);
    const float size = std::max(width, 12.0f) + 6.0f;
    mSpriteBatch.drawThreeSlice(3, ring, mKeyCursor, Vector2(size, size), size * 0.5f,
                                Color(mBrushColor.R, mBrushColor.G, mBrushColor.B, 255));
}

// The chassis and tyre points are texture coordinates, so drawing them in texture space puts each
// part over the area of the skin it will wear.
void Screen_CarCustomize::_drawCarOutline()
{
    if (mCar == nullptr || mCar->mChassis == nullptr) return;
    const Orvane::Rect& rect = mStrokes.getCanvasRect();
    // Texture space, y down: the square 0..1 lies exactly on the canvas.
    const Vector2 k(ScreenCoord::sScreenSize.X / rect.Size.X, ScreenCoord::sScreenSize.Y / rect.Size.Y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // On a 1024 x 768 screen with a 512 x 512 canvas, k is (2, 1.5): x runs from -0.5 to 1.5 and y
    // from 1.25 at the bottom to -0.25 at the top, which leaves 0 to 1 on the canvas.
    glOrthof(0.5f - k.X / 2.0f, 0.5f + k.X / 2.0f, 0.5f + k.Y / 2.0f, 0.5f - k.Y / 2.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // k is also the width and height of the visible area in these units, which the helper needs to
    // match this projection.
    DrawBodyHelper::setCameraSize(k);

    mOutline.clear();
    const std::vector<Vector2>& chassis = mCar->mChassis->mUVs;
    DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(chassis.data(), static_cast<int>(chassis.size()), kOutlineColour,
                                                      kOutlineWidth, mOutline, 0.5f, -1);
    for (const CarTire* tire : mCar->mTires) {
        DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(tire->mUVs.data(), static_cast<int>(tire->mUVs.size()),
                                                          kOutlineColour, kOutlineWidth, mOutline, 0.5f, -1);
    }
    // Blending for premultiplied colour: the source is added as it is, and a source alpha of 128
    // keeps 127/255 of what lies beneath.
    Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Orvane::GraphicsGL::setTextureEnabled(true);
    Orvane::GraphicsGL::bindTexture(mPaperTexture ? mPaperTexture->getGLName() : 0u);
    mOutline.flush();
}

// Covers the picker too, so callers set the picker's own visibility afterwards. The manager keeps
// the place in the walk, so a second walk must not be started inside this one.
void Screen_CarCustomize::_showAllWidgets(bool visible)
{
    for (Orvane::Widget* w = mWidgetMgr->getFirstWidget(); w != nullptr; w = mWidgetMgr->getNextWidget()) {
        w->setVisible(visible);
    }
}

void Screen_CarCustomize::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)widget;
    if (mLeaving) return;
    switch (widgetId) {
    case W_NEXT_BRUSH:
        // One past the last brush is fine here, since _loadBrush wraps it to the first.
        _loadBrush(mBrushIndex + 1);
        break;
    case W_COLOUR: {
        // Opened by the keys, the keys go on in the palette.
        const bool byKeys = chosenButtonId() == W_COLOUR;
        mColorPickerOpen = true;
        _showAllWidgets(false);
        if (Orvane::Widget* picker = mWidgetMgr->getWidget(W_PICKER)) picker->setVisible(true);
        if (byKeys) chooseButton(W_PICKER);
        break;
    }
    case W_UNDO:
        _goUndo();
        break;
    case W_START_OVER:
        _ask("CAR_CUSTOMIZE_CONFIRM_START_OVER", "", &Screen_CarCustomize::_newDrawingConfirmation);
        break;
    case W_DELETE:
        _ask("CAR_CUSTOMIZE_CONFIRM_DELETE", "", &Screen_CarCustomize::_deleteDrawingConfirmation);
        break;
    case W_EXPORT:
        _ask("CAR_SKIN_EXPORT", "CAR_SKIN_EXPORT_2", &Screen_CarCustomize::_confirmedExport);
        break;
    case W_FINISH:
        // Saved or dropped, the painting changes: Escape keeps it open instead.
        if (mModified) _ask("IMAGE_SAVE_CONFIRMATION", "", &Screen_CarCustomize::_confirmedSave)->mQuietButton =
            Screen_DialogueBox::kNoAnswer;
        else _startExit();
        break;
    case W_PICKER: {
        auto* picker = dynamic_cast<Orvane::Widget_ColorPicker*>(mWidgetMgr->getWidget(W_PICKER));
        if (picker == nullptr) break;
        const int index = ret.mInt;
        // An index outside the swatches leaves the colour as it was. A valid one changes the label
        // at once, but the brush is tinted when the palette closes.
        if (index >= 0 && index < static_cast<int>(picker->getSwatchColors().size())) {
            mBrushColor = picker->getSwatchColor(index);
            if (auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_COLOUR_LABEL))) {
                label->setBGColor(mBrushColor);
            }
        }
        if (ret.mFlag) _closePicker();
        break;
    }
    default:
        break;
    }
}

// Takes text keys, not finished text; an empty key2 means no second line and is not looked up. The
// dialogue is already on the stack when it is returned, so a caller can still adjust it, as
// W_FINISH does.
Screen_DialogueBox* Screen_CarCustomize::_ask(const std::string& key1, const std::string& key2,
                                              void (Screen_CarCustomize::*answer)(int))
{
    auto* question = new Screen_DialogueBox();
    question->mDialogueKind = Screen_DialogueBox::DK_YES_NO;
    question->setText(TextManager::getString(key1), key2.empty() ? std::string() : TextManager::getString(key2));
    question->setDismissedEvent(answer, this);
    ScreenManager::prepPushScreen(question);
    ScreenManager::flushPrepScreens();
    return question;
}

// Takes finished text, unlike _ask, and waits for no answer.
void Screen_CarCustomize::_tell(const std::string& line1, const std::string& line2)
{
    auto* notice = new Screen_DialogueBox();
    notice->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
    notice->setText(line1, line2);
    ScreenManager::prepPushScreen(notice);
    ScreenManager::flushPrepScreens();
}

void Screen_CarCustomize::_newDrawingConfirmation(Screen_DialogueBox::ButtonName button)
{
    // The undo levels and the changed flag stay: undo brings the picture back.
    if (button == 1) mCanvas.fill(Color::White);
}

// Order matters: showing all widgets also shows the picker, so it is hidden after that, and the
// choice moves to the colour button once that button is visible again.
void Screen_CarCustomize::_closePicker()
{
    const bool byKeys = chosenButtonId() == W_PICKER;
    mColorPickerOpen = false;
    _showAllWidgets(true);
    if (byKeys) chooseButton(W_COLOUR);
    if (Orvane::Widget* picker = mWidgetMgr->getWidget(W_PICKER)) picker->setVisible(false);
    _loadBrush(mBrushIndex);
}

// Back acts as Finish, save-question included, except while the palette is open, when commandBegan
// uses it to close the palette.
int Screen_CarCustomize::commandButton(Orvane::GameCommand command) const
{
    return command == Orvane::GameCommand::Back ? W_FINISH : kNoButton;
}

void Screen_CarCustomize::commandBegan(Orvane::GameCommand command)
{
    using Orvane::GameCommand;
    // The open palette goes first, keeping the colour the brush has.
    if (command == GameCommand::Back && mColorPickerOpen && !mLeaving) {
        _closePicker();
        return;
    }
    // Returning keeps the command for the canvas; breaking out passes it to the base class. With
    // the right edge at 612, Right at 611 moves the cursor until it stops at 612, and the next
    // press of Right leaves the canvas.
    if (_canvasHasKeys()) {
        // An arrow pressed again with the cursor against that edge leaves the
        // canvas for the controls that way (a controller has no Tab).
        const Orvane::Rect& canvas = mStrokes.getCanvasRect();
        const Vector2 low = canvas.UpperLeft, high = canvas.UpperLeft + canvas.Size;
        switch (command) {
        case GameCommand::Left:
            if (mKeyCursor.X <= low.X) break;
            return; // the cursor's: update moves it while held
        case GameCommand::Right:
            if (mKeyCursor.X >= high.X) break;
            return;
        case GameCommand::Up:
            if (mKeyCursor.Y <= low.Y) break;
            return;
        case GameCommand::Down:
            if (mKeyCursor.Y >= high.Y) break;
            return;
        case GameCommand::Confirm:
            // A Confirm that arrives again during a stroke must not put down a second finger, as
            // _endKeyStroke lifts just one.
            if (!mKeyPainting) {
                // A finger put down where the cursor stands: a dot, a line as it moves.
                mKeyPainting = true;
                mStrokes.touchDown(false);
            }
            return;
        default:
            break;
        }
    }
    PlonkoScreen::commandBegan(command);
}

// Needs no check of where the keys are, because _endKeyStroke ignores a release that has no key
// stroke to end.
void Screen_CarCustomize::commandEnded(Orvane::GameCommand command)
{
    if (command == Orvane::GameCommand::Confirm) _endKeyStroke();
}

} // namespace Plonko
