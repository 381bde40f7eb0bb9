#pragma once

#include <functional>
#include <string>

#include "Orvane/Graphics/Rect.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

// The one modal question or notice: two text lines on a card over the dimmed
// screen and up to nine buttons. The asking screen binds one of its member
// functions with setDismissedEvent; the first button pressed removes the
// dialogue (itself, whatever is queued before it) and then reports the
// button's id to that function. Later events are ignored while that removal
// is on its way, so two fingers never close two screens or report twice.
class Screen_DialogueBox : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_DIALOGUE_BOX;

    enum DialogueKind : int {
        DK_ONE_BUTTON = 0,      // button 1 alone, centred, "OK"
        DK_LAYOUT_BUTTONS = 1,  // buttons 1 and 2 as the layout has them
        DK_GO_CLOSE = 2,        // "GO" and "CLOSE"
        DK_YES_NO = 3,          // "YES" and "NO", and button 3 with the extra text when it has one
        DK_CUSTOM = 4,          // only the buttons added with addCustomButton
    };

    // The pressed button's widget id: 1 the first (YES, GO, OK), 2 the second
    // (NO, CLOSE), 3 the extra text, 4 to 9 the added buttons.
    using ButtonName = int;
    static constexpr int kMaxButtonId = 9;
    // What the dialogue reports when it is closed without an answer.
    static constexpr ButtonName kNoAnswer = 0;

    Screen_DialogueBox();

    void setText(const std::string& line1, const std::string& line2);
    void setExtraText(const std::string& text);
    // Valid once the dialogue has entered (after prepPushScreen). Returns the
    // new button's id; -1 (nothing added, an error logged) past id 9. The
    // first three are the layout's buttons. Each stays exactly at the
    // position given; the card grows to take it in.
    int addCustomButton(Orvane::Vector2 position, const std::string& text);

    // handler: a member function of T taking a ButtonName, or any callable of
    // (T*, ButtonName). Replaces an earlier one.
    template <typename T, typename Handler>
    void setDismissedEvent(Handler handler, T* owner)
    {
        mDismissedEvent = [handler, owner](ButtonName button) { std::invoke(handler, owner, button); };
    }

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;

    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back and Confirm (Escape and Return) both press the answer that
    // changes nothing (Return an answer Left and Right have chosen, when
    // they have); a question without one is closed with kNoAnswer.
    void commandBegan(Orvane::GameCommand command) override;
    int commandButton(Orvane::GameCommand command) const override;
    // The answer that changes nothing: unless set, button 1 of a notice
    // ("OK") and button 2 of the other kinds ("No", "Close"), none of a
    // custom one. kNoAnswer for a question whose answers both do something.
    ButtonName getQuietButton() const;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    int mKind = DK_LAYOUT_BUTTONS;
    // The same field under the name the menus use for it.
    int& mDialogueKind = mKind;
    std::string mLine1;
    std::string mLine2;
    std::string mExtraText;
    int mNextButtonId = 1;
    std::function<void(ButtonName)> mDismissedEvent;
    // The answer that changes nothing, as the asker sets it; -1: by the kind.
    ButtonName mQuietButton = -1;

private:
    void _buildUI();
    // Gives a layout button a text and shrinks its font to fit; false when
    // the layout has no such push button.
    bool _labelButton(int id, const std::string& text);
    void _hide(int id);
    // Makes room on the card for the layout's button under the answer row,
    // raising the card's top and the rows.
    void _raiseCardOver(int id);
    // Grows the card round a button added where its caller wants it.
    void _growCardAround(int id);

    bool mDismissed = false;
    // The room between the answer row's border and the card's in the layout,
    // in pixels; every button gets as much.
    float mCardMargin = 0.0f;
    // The part of the card's picture inside its border, as fractions of it.
    Orvane::Rect mCardShare{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace Plonko
