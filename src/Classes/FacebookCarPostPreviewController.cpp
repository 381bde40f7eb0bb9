/*
 * Runs a small editor over a picture: text comes in through the sink methods, is kept whole in
 * mText, and is wrapped again into the label after each change. enter() loads the layout, shows
 * the placeholder and uploads the picture, so the picture has to be set before that. Both buttons
 * end in _finish(), which reports to the delegate once and shuts out later edits through
 * mFinished. mActive stops updating and drawing while another screen lies on top.
 */
#include "Classes/FacebookCarPostPreviewController.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Classes/OverlayCard.h"
#include "Classes/URIQuery.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Text/TextManager.h"
#include "Orvane/Text/UTF8Helper.h"
#include "Platform/ImageScaler.h"

using Orvane::Color;
using Orvane::Vector2;

namespace {

const Color kPostInk(29, 35, 48, 255);
const Color kPostPaper(250, 247, 238, 255);
// The preview goes up as one square texture of this side.
constexpr int kPictureSide = 256;

} // namespace

FacebookCarPostPreviewController::FacebookCarPostPreviewController() : PlonkoScreen(kScreenId) {}

FacebookCarPostPreviewController::~FacebookCarPostPreviewController()
{
    // beginEditing() gave the text input a pointer to this screen, so it is released before the
    // screen is gone.
    if (mTextInput != nullptr) mTextInput->release(this);
    if (mPictureTexture != 0) Orvane::GraphicsGL::deleteTexture(mPictureTexture);
}

void FacebookCarPostPreviewController::beginEditing()
{
    if (mFinished) return;
    // The placeholder goes the first time the player starts to write.
    if (mPlaceholderShown && mText == Orvane::TextManager::getString(kPlaceholderKey)) mText.clear();
    mPlaceholderShown = false;
    mEditing = true;
    if (mTextInput != nullptr) mTextInput->setSink(this);
    _showText();
}

void FacebookCarPostPreviewController::endEditing()
{
    mEditing = false;
    if (mTextInput != nullptr) mTextInput->release(this);
}

void FacebookCarPostPreviewController::insertText(const std::string& text)
{
    if (mFinished) return;
    if (text == "\n") {
        endEditing();
        return;
    }
    // Editing begins before the text is added: beginEditing() clears the box only while it still
    // equals the placeholder, so the other order would leave the placeholder in front of the
    // player's words.
    if (!mEditing) beginEditing();
    // Invalid UTF-8 is refused whole, so that deleteBackward() can rely on complete code points at
    // the end of mText.
    if (!URIQuery::isValidUTF8(text)) return;
    mText += text;
    _showText();
}

void FacebookCarPostPreviewController::deleteBackward()
{
    if (mFinished) return;
    // On an untouched box this clears the whole placeholder, so the first backspace does not just
    // take off its last letter.
    if (!mEditing) beginEditing();
    if (Orvane::UTF8Helper::popBackCodePoint(mText)) _showText();
}

void FacebookCarPostPreviewController::postPressed()
{
    // Untouched, the box still holds the placeholder's translation: that is what goes with the picture.
    _finish(true, mText);
}

void FacebookCarPostPreviewController::cancelPressed()
{
    _finish(false, std::string());
}

void FacebookCarPostPreviewController::_finish(bool posted, const std::string& text)
{
    if (mFinished) return;
    // Set before the delegate is called, so a second press, or a call back into this screen from
    // the delegate, cannot report twice.
    mFinished = true;
    endEditing();
    if (mDelegate != nullptr) mDelegate->facebookPostFinished(this, posted, text);
}

void FacebookCarPostPreviewController::_showText()
{
    auto* box = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_TEXT));
    if (box == nullptr) return;
    box->clearText();
    Orvane::BitmapFont* font = box->getFont();
    if (font == nullptr || mText.empty()) return;
    int lineCount = 0;
    // The padding counts on both sides: a box 200 wide with a padding of 10 wraps at 180.
    const float width = box->getSize().X - 2.0f * box->getTextPadding();
    const std::string wrapped = font->wrapString(lineCount, mText, 1.0f, width);
    std::size_t start = 0;
    // With <= a line break at the end still gives its empty last line. For "ab\ncd" the passes add
    // "ab" (start 0, end 2) and "cd" (start 3, end 5), and start 6 ends the loop.
    while (start <= wrapped.size()) {
        std::size_t end = wrapped.find('\n', start);
        if (end == std::string::npos) end = wrapped.size();
        box->addTextLine(wrapped.substr(start, end - start));
        start = end + 1;
    }
}

void FacebookCarPostPreviewController::_uploadPicture()
{
    // A texture made earlier is kept, so entering again does not make a second one. The byte count
    // must fit the size exactly, for example 16 bytes for 2 x 2 pixels; otherwise the frame stays
    // without a picture.
    if (mPictureTexture != 0 || mPicture.width <= 0 || mPicture.height <= 0 ||
        mPicture.rgba.size() != static_cast<std::size_t>(mPicture.width) * static_cast<std::size_t>(mPicture.height) * 4u)
        return;
    // The proportions are given up here, and draw() stretches the square to the frame's size. A
    // side of 256 is a power of two, as plain OpenGL ES 1.1 requires of textures.
    const std::vector<std::uint8_t> square =
        Platform::ImageScaler::scale(mPicture.rgba, mPicture.width, mPicture.height, kPictureSide, kPictureSide);
    if (square.empty()) return;
    glGenTextures(1, &mPictureTexture);
    // Bound and set up through the state cache, which then knows this texture.
    Orvane::GraphicsGL::bindTexture(mPictureTexture);
    Orvane::GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, true);
    Orvane::GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPictureSide, kPictureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, square.data());
}

void FacebookCarPostPreviewController::enter()
{
    // The layout comes first, because _showText() looks up the text box in it.
    loadLayout("/Data/SN_FacebookPost.xml", mWidgetMgr);
    mText = Orvane::TextManager::getString(kPlaceholderKey);
    mPlaceholderShown = true;
    _showText();
    _uploadPicture();
}

void FacebookCarPostPreviewController::exit()
{
    endEditing();
}

void FacebookCarPostPreviewController::beingStacked()
{
    PlonkoScreen::beingStacked();
    mActive = false;
}

void FacebookCarPostPreviewController::regainedTop()
{
    mActive = true;
}

void FacebookCarPostPreviewController::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (mActive) mWidgetMgr->update(dt);
}

void FacebookCarPostPreviewController::touchDown(int finger, Vector2 position)
{
    Orvane::Widget* box = mWidgetMgr->getWidget(W_TEXT);
    if (box != nullptr && !mFinished) {
        const Vector2 half = box->getSize() * 0.5f;
        const Vector2 d = position - box->getPosition();
        // The position is the box's centre: a 200 x 60 box at (240, 160) takes x from 140 to 340
        // and y from 130 to 190, edges included.
        if (std::fabs(d.X) <= half.X && std::fabs(d.Y) <= half.Y) beginEditing();
    }
    // The base class gets the touch in either case, so the buttons keep working during editing.
    PlonkoScreen::touchDown(finger, position);
}

void FacebookCarPostPreviewController::draw(int layer)
{
    if (layer != 1 || !mActive) return;
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    // The panel first, then the picture and the text box on it, then the rest.
    OverlayCard::drawBackdrop(mSpriteBatch, mWidgetMgr->getWidget(W_PANEL));

    // The border is 0.8 % of the screen's height in whole units and at least 2: a height of 320
    // gives 2.56, rounded to 3.
    const float ink = std::max(2.0f, std::round(screen.Y * 0.008f));
    for (int id : {W_PICTURE, W_TEXT}) {
        Orvane::Widget* frame = mWidgetMgr->getWidget(id);
        if (frame == nullptr) continue;
        // The dark quad reaches out by ink on each side, and the paper drawn over it leaves only
        // that rim visible.
        Orvane::QuadHelper::drawQuadColored(frame->getPosition(), 0.0f, frame->getSize() + Vector2(2.0f * ink, 2.0f * ink),
                                            kPostInk);
        Orvane::QuadHelper::drawQuadColored(frame->getPosition(), 0.0f, frame->getSize(),
                                            id == W_TEXT && mEditing ? Color::White : kPostPaper);
        if (id == W_PICTURE && mPictureTexture != 0)
            Orvane::QuadHelper::drawQuad(mPictureTexture, frame->getPosition(), 0.0f, frame->getSize(), Color::White);
    }

    // The text label is drawn after its paper, which would otherwise hide it. The panel and the
    // picture are left out because they are already drawn.
    OverlayCard::drawWidgets(mSpriteBatch, *mWidgetMgr, {W_POST, W_CANCEL, W_TEXT, W_LOGO, W_LABEL});
}

void FacebookCarPostPreviewController::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                                   Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (widgetId == W_POST) postPressed();
    else if (widgetId == W_CANCEL) cancelPressed();
}

// Nothing is written here and restoreState() reads nothing. The two must stay in step: a value
// written here has to be read there.
void FacebookCarPostPreviewController::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void FacebookCarPostPreviewController::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

int FacebookCarPostPreviewController::commandButton(Orvane::GameCommand command) const
{
    return command == Orvane::GameCommand::Back ? W_CANCEL : kNoButton;
}

void FacebookCarPostPreviewController::commandBegan(Orvane::GameCommand command)
{
    // Return types a new line in the box unless the keys chose a button.
    if (command == Orvane::GameCommand::Back) {
        pressButton(W_CANCEL);
    } else if (command != Orvane::GameCommand::Confirm || chosenButton() != nullptr) {
        PlonkoScreen::commandBegan(command);
    }
}

void FacebookCarPostPreviewController::returnPressed()
{
    // The lone line break makes insertText() close the editing. With a button chosen,
    // commandBegan() passes Confirm on to the base class instead.
    if (chosenButton() == nullptr) insertText("\n");
}
