/*
 * Runs the one-line text entry: keyboard calls change mText, _showText copies it to the field's
 * label, and draw puts the box, the label and a caret on the card. mText is the master copy, which
 * the label only mirrors. Prompt and text may be set before enter, which loads the layout and
 * shows them again. Once okPressed has set mFinished, edits are ignored for good; mActive only
 * pauses timing and drawing while another screen lies on top.
 */
#include "Classes/TextInputViewController.h"

#include <algorithm>
#include <cmath>

#include "Classes/OverlayCard.h"
#include "Classes/URIQuery.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/UTF8Helper.h"
#include "Plonko/Message_TextResult.h"

using Orvane::Color;
using Orvane::Vector2;

namespace {

const Color kInk(29, 35, 48, 255);
const Color kPaper(250, 247, 238, 255);
// The caret shows for half of each second.
constexpr float kCaretPeriod = 1.0f;

// Control characters have no place in a line of text.
std::string withoutControls(const std::string& text)
{
    // Bytes are read as unsigned so that those of multi-byte UTF-8 characters, 0x80 and up, pass
    // the test; "a\nb" becomes "ab".
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
    return out;
}

} // namespace

TextInputViewController::TextInputViewController() : PlonkoScreen(kScreenId) {}

TextInputViewController::~TextInputViewController()
{
    // Covers an overlay destroyed without exit having run: the text input must not keep a sink
    // that is gone.
    if (mTextInput != nullptr) mTextInput->release(this);
}

void TextInputViewController::setPrompt(const std::string& prompt)
{
    mPrompt = prompt;
    // Before enter the label may not exist yet; mPrompt keeps the words until enter calls this
    // again.
    if (auto* panel = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_PROMPT))) {
        panel->clearText();
        panel->addTextLine(mPrompt);
    }
}

void TextInputViewController::setText(const std::string& text)
{
    mText = text;
    _showText();
}

bool TextInputViewController::allowsChange(const std::string& current, const std::string& proposed)
{
    const std::size_t length = Orvane::UTF8Helper::countCodePoints(proposed);
    // With a 25-character default, deleting to 24 passes because it is shorter, while 26 is
    // refused; 19 characters plus a paste of 3 make 22, also refused.
    return length <= kMaxCharacters || length < Orvane::UTF8Helper::countCodePoints(current);
}

void TextInputViewController::insertText(const std::string& text)
{
    if (mFinished) return;
    const std::string proposed = mText + withoutControls(text);
    if (!URIQuery::isValidUTF8(proposed) || !allowsChange(mText, proposed)) return;
    mText = proposed;
    mCaretTime = 0.0f;
    _showText();
}

void TextInputViewController::deleteBackward()
{
    if (mFinished) return;
    std::string proposed = mText;
    if (!Orvane::UTF8Helper::popBackCodePoint(proposed) || !allowsChange(mText, proposed)) return;
    mText = proposed;
    mCaretTime = 0.0f;
    _showText();
}

void TextInputViewController::okPressed()
{
    if (mFinished) return;
    // Set before the broadcast, so a second press during it or later cannot send the text twice.
    mFinished = true;
    // A local copy, since the delegate may close this screen while still holding the reference;
    // its call comes last for the same reason.
    const std::string text = mText;
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_TextResult(text));
    if (mTextInput != nullptr) mTextInput->release(this);
    if (mDelegate != nullptr) mDelegate->textInputFinished(this, text);
}

void TextInputViewController::_showText()
{
    auto* field = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_FIELD));
    if (field == nullptr) return;
    field->clearText();
    if (!mText.empty()) field->addTextLine(mText);
}

void TextInputViewController::enter()
{
    loadLayout("/Data/SN_TextInput.xml", mWidgetMgr);
    setPrompt(mPrompt);
    _showText();
    if (mTextInput != nullptr) mTextInput->setSink(this);
}

void TextInputViewController::exit()
{
    if (mTextInput != nullptr) mTextInput->release(this);
}

void TextInputViewController::beingStacked()
{
    PlonkoScreen::beingStacked();
    mActive = false;
}

void TextInputViewController::regainedTop()
{
    mActive = true;
}

void TextInputViewController::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (!mActive) return;
    // Wraps at one period: 0.9 s plus 0.3 s gives 0.2 s, within the visible half.
    mCaretTime = std::fmod(mCaretTime + dt, kCaretPeriod);
    mWidgetMgr->update(dt);
}

void TextInputViewController::draw(int layer)
{
    if (layer != 1 || !mActive) return;
    // The card first, then the line's box on it (paper inside an ink frame), then the rest.
    OverlayCard::drawBackdrop(mSpriteBatch, mWidgetMgr->getWidget(W_PANEL));
    auto* field = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_FIELD));
    if (field != nullptr) {
        // A field 60 high gives 3.6, rounded to a frame of 4; the paper is then 8 smaller both
        // ways around the same centre.
        const float ink = std::max(2.0f, std::round(field->getSize().Y * 0.06f));
        Orvane::QuadHelper::drawQuadColored(field->getPosition(), 0.0f, field->getSize(), kInk);
        Orvane::QuadHelper::drawQuadColored(field->getPosition(), 0.0f,
                                            field->getSize() - Vector2(2.0f * ink, 2.0f * ink), kPaper);
    }
    OverlayCard::drawWidgets(mSpriteBatch, *mWidgetMgr, {W_LOGO, W_PROMPT, W_FIELD, W_OK_BUTTON});

    if (field != nullptr && !mFinished && mCaretTime < kCaretPeriod * 0.5f) {
        Orvane::BitmapFont* font = field->getFont();
        const float lineHeight = font != nullptr ? font->getLineHeight() : field->getSize().Y * 0.5f;
        const float inner = field->getSize().Y - 2.0f * field->getTextPadding();
        float width = 0.0f;
        // An empty field has no line to measure, so the font sets the caret's size: height 60 with
        // padding 6 leaves 48, and a line height of 64 gives 0.75. The inner max prevents a
        // division by zero.
        float scale = std::min(1.0f, inner / std::max(1.0f, lineHeight));
        if (!field->getTextLines().empty()) {
            scale = field->getTextScale();
            width = field->getTextLines().front().mSize.X * scale;
        }
        const float left = field->getPosition().X - field->getSize().X * 0.5f + field->getTextPadding();
        const float caretWidth = std::max(2.0f, std::round(lineHeight * scale * 0.08f));
        // Positions are quad centres, so an offset of one caretWidth leaves a gap of half that
        // after the text.
        Orvane::QuadHelper::drawQuadColored(Vector2(left + width + caretWidth, field->getPosition().Y), 0.0f,
                                            Vector2(caretWidth, lineHeight * scale * 0.8f), kInk);
    }
}

void TextInputViewController::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                          Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    if (widgetId == W_OK_BUTTON) okPressed();
}

int TextInputViewController::commandButton(Orvane::GameCommand command) const
{
    return command == Orvane::GameCommand::Confirm ? W_OK_BUTTON : kNoButton;
}

// Writes nothing, and restoreState reads nothing; the two must change together, or reading would
// not match what was saved.
void TextInputViewController::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void TextInputViewController::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}
