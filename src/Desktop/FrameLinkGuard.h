#pragma once

#include <webkit2/webkit2.h>

// Keeps the frames of a page from sending links that are no documents (the
// game's among them). WebKit does not say which frame asks for a navigation,
// not even to a web process extension (it sees a frame's window and the
// requests that go out, never where a navigation came from or which frame it
// is for), so what the engine enforces and what our scripts in the page's
// documents see stand in for it:
//
// A frame's own navigations. The engine checks the frame-src and object-src
// rules of a content security policy in the web process, against the parent
// document, before it asks anything. A script run in every document before
// the document's own, in a world of its own, gives the document such a
// policy: its frames and objects may show web, file, blob and data documents
// only. So no frame of any kind (about:blank, srcdoc, javascript:, written,
// sandboxed, loaded, an object's) navigates itself or another frame to any
// other scheme; the policy adds to the page's own and never loosens it.
//
// The page's navigations and new windows that a frame starts with the
// player's click or key: a link or form aimed at the top or a new window, as
// a frame of the page's own origin may, or a sandboxed one with allow-popups
// or allow-top-navigation-by-user-activation. These reach the helper exactly
// as the page's own would: the same navigation type, button, modifiers and
// gesture, and no request headers. But the engine dispatches the player's
// input only to the document it went to, so a script of ours, run in every
// document before the document's own, in our world (no page's or frame's
// script reaches it, nor its message handler), tells the helper where the
// input is. In a frame's document (nested, in a shadow root, moved under a
// resting pointer, written, about:blank or srcdoc alike) it reports every
// press, release and key there, the pointer coming in with the player's
// gesture, and the frame losing the focus, before any of the frame's own
// listeners. In the page's own document it reports each press (pointer,
// mouse, key, touch), whether the focus is in one of its frames then (the
// focused element found through shadow roots however deep, or the host of a
// closed one the focus went into a frame through, whether the window has the
// keyboard or not), the pointer going over one of its frames, and the focus
// leaving it. A frame the engine runs no script in
// (sandboxed without allow-scripts) runs no listener of ours, nor of its
// own: only the player's click or key activates its link or form, and the
// press or the focus that brings the input into it takes the focus out of
// the page first. The engine runs a page's frames in the page's web process
// and sends these words in order with its questions. So a link that comes
// with the player's gesture, and any in a new window (the engine opens none
// without one), is the page's own only while the input is in the page's
// document.
//
// The pointer only moving gives no gesture: it goes over a frame for the
// page ("over"), and a frame whose listeners come after ours says so as the
// pointer moves into it ("over-in"), which leaves the input where it was (a
// page's link sent by its timer after the player's click still counts).
// Over a frame that says nothing (its document replaced), or one that wrote
// its document anew, the input is not the page's.
//
// A press in the page while the focus is in a frame takes the focus out of
// the frame as the engine handles the press: the frame's blur runs first,
// with the press's gesture, and what the frame asks for then, or schedules
// to run at once (a form's submission), is asked with that gesture too. So
// such a press ("away") is not the page's: at the press's first event after
// (the focus moving, the release) the script says "return", and "settled"
// from a task it queues then, which the engine runs after anything the frame
// scheduled before it; that counts only if no frame's input came meanwhile.
// In between, only what the player's click itself activates counts: the
// engine gives it the click's mouse button, which nothing a script sends
// carries; so the click that takes the focus out of a frame still runs the
// page's link it lands on. A press the page keeps from moving the focus (a
// toolbar's mousedown that prevents its default) leaves the focus in the
// frame, whose blur never runs: the script says "stayed", and the press is
// the page's at once if no frame's word came with it. A frame's blur that
// the page did not foresee (the focus in a frame of a closed shadow root of
// a window without the keyboard) is reported by the frame itself, before its
// listeners, and the press then settles as one that took the focus away.
//
// The page's menu (right button, menu key) would open a link as the
// engine's own act, without a gesture, from whichever frame it was offered
// in: it keeps only the clipboard's and text editing's items.
//
// A link sent by script without a gesture (as a page's "loaded" word) is
// asked of the game as before. What a frame can still do (that; send one
// with a gesture the player gave it, which the engine hands on to the
// frame's later tasks, once the input is in the page; and listen before our
// script once it has replaced its own document, which takes our listeners
// with it: for good if the frame builds the new document by DOM calls, until
// the first element it writes otherwise), the README says.
class FrameLinkGuard {
public:
    // Before the view loads anything.
    explicit FrameLinkGuard(WebKitWebView* web);
    ~FrameLinkGuard();

    FrameLinkGuard(const FrameLinkGuard&) = delete;
    FrameLinkGuard& operator=(const FrameLinkGuard&) = delete;

    // The main frame shows a new document: no input of the player's has gone to it yet.
    void documentCommitted();
    // Whether the navigation of the page, or the new window, may be asked of
    // the game: a web, file, blob or data document always; any other link
    // only as above.
    bool admits(WebKitNavigationAction* action, bool newWindow) const;

private:
    static void _onInput(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);

    enum class Input {
        Elsewhere,  // in a frame, or not known to be in the page
        Over,       // the pointer went over a frame; it may still say it has our script
        Away,       // a press in the page found the focus in a frame; whether it leaves is not known yet
        Returning,  // a press of the player's brought the focus back from a frame; the frame may still be answering it
        Page,       // in the page's own document
    };

    WebKitUserContentManager* mContent = nullptr;
    Input mInput = Input::Elsewhere;
    // Where the input was before the pointer went over a frame.
    Input mBeforeOver = Input::Elsewhere;
};
