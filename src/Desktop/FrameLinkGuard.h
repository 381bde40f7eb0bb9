#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

// Lets a page send a link that is no document (the game's among them) only
// as the direct result of the player's own activation in its top document,
// or of its script's plonko3.sendLink, never of one of its frames. WebKit
// does not say which frame asks for a navigation, so the engine's own
// navigations to such links are all refused, and the top document sends the
// link itself, by means no frame can reach (or, for a form, marks the link
// that the engine's navigation with it sends):
//
// - A script of the helper's own world, run in the top document only, listens
//   for the player's own input there: trusted events the engine dispatches with
//   no script's call beneath (not the click it makes for a script's click(), a
//   label's of its control too; told by when the engine runs the microtasks a
//   listener queued, which no page's script changes), in their first dispatch
//   (an event a script dispatches again is no longer trusted). Once a click's
//   (or middle click's) dispatch is over with its default standing, it sends
//   the address the engine followed: of the link the click landed on or one
//   around it, unless something there took the click instead (a form's button,
//   a details' summary, a label's control, a box to tick). A form's address
//   (the one the entries make that the engine gives the formdata event it
//   fires as it sends the form) is marked once the form's submit event was
//   dispatched and nobody cancelled it (a FormData the page's script builds of
//   the form is no sending), when the engine itself started it (its button
//   clicked, Return in a field) or the page's script did while the player's
//   input event is being dispatched (its own click handler); a link that is
//   no document is sent as the engine navigates with the form to it, once for
//   each navigation (a sending the engine replaces or drops sends nothing),
//   or into a frame or another window, where the engine never goes, by the
//   script once the sending's tasks are over, unless replaced or dropped. A
//   form its script sends at any other time (a timer, a frame's message)
//   sends nothing. Events in a frame's document never reach the top document,
//   and no page's or frame's script reaches the helper's world. Forms in any
//   shadow root the page attaches, and links in closed ones, are watched by
//   listeners that the helper's script in the page's own world puts on each
//   root (the page's own script is the page's to trust; no frame of another
//   origin reaches the top document's scripts or nodes).
// - The page's script calls plonko3.sendLink(address), which the helper
//   gives the top document only.
//
// Documents are the engine's to go to: each is asked of the game, which is
// told whether the top document asked for it. The same activations mark
// the document they lead to before the engine asks; a mark lives for its
// activation alone (the script that made it ends it two tasks later, or in
// the click's own task when the page's script keeps the link from running)
// and serves one navigation to exactly its address.
//
// A frame's own navigations are kept to documents as well: a script run in
// every document before the document's own gives it a content security
// policy whose frame-src and object-src allow web, file, blob and data
// documents only, which the engine enforces in the web process before it
// asks anything.
//
// The scripts are the files FrameLinkGuard.*.js beside this one, built in
// as text: each a function, which is handed the constants it needs here.
class FrameLinkGuard {
public:
    // Before the view loads anything. sent gets each link that is no
    // document the top document sends.
    FrameLinkGuard(WebKitWebView* web, std::function<void(const std::string&)> sent);
    ~FrameLinkGuard();

    FrameLinkGuard(const FrameLinkGuard&) = delete;
    FrameLinkGuard& operator=(const FrameLinkGuard&) = delete;

    // The main frame shows a new document: the earlier one's marks go.
    void documentCommitted();

    enum class Verdict {
        Refused,  // a link that is no document: the game is not asked
        Unasked,  // a document the top document did not ask for (a frame's own, a redirect's)
        Asked,    // marked by the top document: its mark is used up
        Sent,     // a link that is no document, of a form the top document marked: its mark is used up
    };
    // What a navigation (of the page or one of its frames, or a new window)
    // is: a web, file, blob, data or about: document is always the game's to
    // decide on, and it is told whether the top document asked for it; any
    // other link is refused, but for the engine's sending of a form the top
    // document marked, which the top document sends (the engine is not to
    // go there either).
    Verdict judge(WebKitNavigationAction* action);

    // A web, file, blob, data or about: document: not a link out of the page.
    static bool isDocumentLink(const char* uri);

private:
    // "ID ADDRESS": the activation ID leads to the address (a later mark of
    // the same activation replaces its address).
    static void _onMark(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);
    // A mark of the address, used up (with every other of that address).
    bool _takeMark(const std::string& address);
    // "ID": the activation is over.
    static void _onEnd(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);
    // "ADDRESS": the top document sends a link that is no document.
    static void _onSend(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);

    struct Mark {
        std::string activation;
        std::string address;
    };

    WebKitUserContentManager* mContent = nullptr;
    std::function<void(const std::string&)> mSent;
    // The document addresses of the top document's activations still going on, oldest first.
    std::vector<Mark> mMarks;
};
