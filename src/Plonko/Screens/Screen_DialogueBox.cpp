#include "Plonko/Screens/Screen_DialogueBox.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Subtexture.h"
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

std::shared_ptr<Orvane::Texture> pictureOf(const Orvane::Widget* widget)
{
    if (const auto* label = dynamic_cast<const Orvane::Widget_Label*>(widget)) return label->getBGTexture();
    if (const auto* button = dynamic_cast<const Orvane::Widget_PushButton*>(widget)) return button->getTexture();
    return nullptr;
}

// Where a picture's border lies, as fractions of the picture from its top
// left, found along its middle row and column: the outer edge (the first
// pixel at least half opaque: the ink outline, not the clear rim and faint
// shadow round it) or, for the card the buttons sit on, the inner one (the
// first dark pixel out from the middle: where the outline begins, however
// thick it is drawn stretched). The pixels are the picture's own file's, or
// for a region of an atlas (as the splash loads the game's pictures) its
// page's. The whole picture where they cannot be read (a file gone).
Orvane::Rect readBorderShare(const std::shared_ptr<Orvane::Texture>& source, const Orvane::Rect& uv, bool inner)
{
    const Orvane::Rect whole(0.0f, 0.0f, 1.0f, 1.0f);
    if (!source || source->getPixelFormat() != Orvane::kCCTexture2DPixelFormat_RGBA8888) return whole;
    const Orvane::PixelBuffer pixels = source->getImageBuffer();
    if (!pixels) return whole;
    const int stride = static_cast<int>(source->getWidth());
    const float w = static_cast<float>(stride);
    const float h = static_cast<float>(source->getHeight());
    const int x0 = static_cast<int>(std::lround(uv.UpperLeft.X * w));
    const int y0 = static_cast<int>(std::lround(uv.UpperLeft.Y * h));
    const int x1 = static_cast<int>(std::lround((uv.UpperLeft.X + uv.Size.X) * w));
    const int y1 = static_cast<int>(std::lround((uv.UpperLeft.Y + uv.Size.Y) * h));
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > stride ||
        static_cast<std::size_t>(y1) * stride > pixels->size())
        return whole;
    const auto at = [&](int x, int y) -> const Orvane::Color& {
        return (*pixels)[static_cast<std::size_t>(y) * stride + x];
    };
    // Premultiplied: dark is below half the brightness its opacity allows.
    const auto edge = [&](const Orvane::Color& c) {
        if (c.A < 128) return false;
        return !inner || (c.R + c.G + c.B) * 255 < 3 * 128 * c.A;
    };
    const int cx = (x0 + x1) / 2;
    const int cy = (y0 + y1) / 2;
    // Each side's edge: the first edge pixel walking from the middle out
    // (inner) or from the side in (outer); the side itself where there is none.
    const auto find = [&](int from, int to, int step, const auto& pixel) {
        for (int i = from; i != to; i += step) {
            if (edge(pixel(i))) return i;
        }
        return to;
    };
    const auto row = [&](int x) -> const Orvane::Color& { return at(x, cy); };
    const auto column = [&](int y) -> const Orvane::Color& { return at(cx, y); };
    int left, right, top, bottom;
    if (inner) {
        left = find(cx, x0 - 1, -1, row) + 1;
        right = find(cx, x1, 1, row);
        top = find(cy, y0 - 1, -1, column) + 1;
        bottom = find(cy, y1, 1, column);
    } else {
        left = find(x0, x1, 1, row);
        right = find(x1 - 1, x0 - 1, -1, row) + 1;
        top = find(y0, y1, 1, column);
        bottom = find(y1 - 1, y0 - 1, -1, column) + 1;
    }
    if (right <= left || bottom <= top) return whole;
    const float spanX = static_cast<float>(x1 - x0);
    const float spanY = static_cast<float>(y1 - y0);
    return Orvane::Rect(static_cast<float>(left - x0) / spanX, static_cast<float>(top - y0) / spanY,
                        static_cast<float>(right - left) / spanX, static_cast<float>(bottom - top) / spanY);
}

// The same, each picture's read once a run: an atlas page is a large file,
// and every dialogue asks again for the same few pictures.
Orvane::Rect borderShare(const std::shared_ptr<Orvane::Texture>& picture, bool inner)
{
    if (!picture) return Orvane::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    std::shared_ptr<Orvane::Texture> source = picture;
    if (const auto* region = dynamic_cast<const Orvane::Subtexture*>(picture.get())) source = region->getParent();
    const Orvane::Rect uv = picture->getUVRect();
    using Key = std::tuple<std::string, float, float, float, float, bool>;
    static std::map<Key, Orvane::Rect> known;
    const Key key(source ? source->getName() : std::string(), uv.UpperLeft.X, uv.UpperLeft.Y, uv.Size.X, uv.Size.Y,
                  inner);
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    const Orvane::Rect share = readBorderShare(source, uv, inner);
    // A picture that could not be read is tried again next time.
    if (share.UpperLeft.X != 0.0f || share.UpperLeft.Y != 0.0f || share.Size.X != 1.0f || share.Size.Y != 1.0f)
        known.emplace(key, share);
    return share;
}

// Where that share of the widget's picture lies on the screen.
Orvane::AABB shownBox(const Orvane::Widget& widget, const Orvane::Rect& share)
{
    const Orvane::AABB box = Orvane::AABB::around(widget.getPosition(), widget.getSize());
    const Vector2 size = box.getSize();
    const Vector2 min(box.Min.X + share.UpperLeft.X * size.X, box.Min.Y + share.UpperLeft.Y * size.Y);
    return Orvane::AABB(min, Vector2(min.X + share.Size.X * size.X, min.Y + share.Size.Y * size.Y));
}

// Where a button's border lies on the screen.
Orvane::AABB shownBox(const Orvane::Widget& widget)
{
    return shownBox(widget, borderShare(pictureOf(&widget), false));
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
    // grows upwards, the rows rising with it. The card's picture stretches,
    // and with it the band of outline and rim under the paper.
    const float rimBelow = 1.0f - mCardShare.UpperLeft.Y - mCardShare.Size.Y;
    const float rise =
        (shownBox(*button).Max.Y + mCardMargin - shownBox(*card, mCardShare).Max.Y) / (1.0f - rimBelow);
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
    // The caller's button stays where it was asked for: the card's border
    // grows to hold the button's with the layout's margin between them.
    const Orvane::AABB shown = shownBox(*card, mCardShare);
    const Orvane::AABB drawn = shownBox(*button);
    const Vector2 margin(mCardMargin, mCardMargin);
    Orvane::AABB wanted = shown;
    wanted.expandToInclude(Orvane::AABB(drawn.Min - margin, drawn.Max + margin));
    if (wanted.Min == shown.Min && wanted.Max == shown.Max) return;
    // The picture stretches over the card: its outline and rim grow with it.
    const Vector2 size(wanted.getSize().X / mCardShare.Size.X, wanted.getSize().Y / mCardShare.Size.Y);
    const Vector2 min(wanted.Min.X - mCardShare.UpperLeft.X * size.X, wanted.Min.Y - mCardShare.UpperLeft.Y * size.Y);
    card->setSize(size);
    card->setPosition(min + size * 0.5f);
    card->setOrientation(card->getOrientation());
}

void Screen_DialogueBox::_buildUI()
{
    loadLayout("/Data/SN_DialogBox.xml", mWidgetMgr);
    // A card of answers: Up and Down walk all of them.
    mWidgetMgr->setKeyFocusList(true);
    // The room the layout leaves between its answer row's border and the
    // card's, as drawn.
    const Orvane::Widget* card = mWidgetMgr->getWidget(0);
    const Orvane::Widget* row = mWidgetMgr->getWidget(1);
    mCardShare = borderShare(pictureOf(card), true);
    mCardMargin = 0.0f;
    if (card != nullptr && row != nullptr) {
        mCardMargin = std::max(0.0f, shownBox(*card, mCardShare).Max.Y - shownBox(*row).Max.Y);
    }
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

Screen_DialogueBox::ButtonName Screen_DialogueBox::getQuietButton() const
{
    if (mQuietButton >= 0) return mQuietButton;
    switch (mKind) {
    case DK_ONE_BUTTON: return 1;
    case DK_CUSTOM: return -1;
    default: return 2;
    }
}

int Screen_DialogueBox::commandButton(Orvane::GameCommand command) const
{
    if (command != Orvane::GameCommand::Back && command != Orvane::GameCommand::Confirm) return kNoButton;
    const ButtonName quiet = getQuietButton();
    return quiet > kNoAnswer ? quiet : kNoButton;
}

void Screen_DialogueBox::commandBegan(Orvane::GameCommand command)
{
    // Return presses an answer the keys have chosen, else the quiet one.
    const bool answers = command == Orvane::GameCommand::Back ||
                         (command == Orvane::GameCommand::Confirm && chosenButton() == nullptr);
    if (answers && getQuietButton() == kNoAnswer) {
        handleEvent(kNoAnswer, Orvane::Widget::WidgetActionRet(), nullptr);
        return;
    }
    PlonkoScreen::commandBegan(command);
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
