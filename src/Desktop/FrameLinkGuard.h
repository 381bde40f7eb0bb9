#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

// Lets a page send a link that is no document (the game's among them) only
// when the page's own top document asks for it, never one of its frames.
// WebKit does not say which frame asks for a navigation, so the top document
// marks each link it asks for, by means no frame can reach:
//
// - The player activates one of the top document's own links (a click, a
//   middle click, or Return on it), or one of its forms is sent (its button
//   clicked, Space or Return on it, Return in a field, the engine's checks
//   passed and the page's script not stopping it). A script of the helper's
//   own world, run in the top document only, listens for the engine's
//   trusted events there (the click, and the form's formdata event, whose
//   entries are the ones the engine sends) and marks the address the
//   activation leads to through a message handler of that world, before the
//   engine asks about the navigation. Events in a frame's document never
//   reach the top document, and no page's or frame's script reaches the
//   helper's world. Links and forms in closed shadow roots are marked by
//   listeners that the helper's script in the page's own world puts on each
//   root the page attaches (the page's own script is the page's to trust; no
//   frame of another origin reaches the top document's scripts or nodes).
// - The page's script calls plonko3.sendLink(address), which the helper
//   gives the top document only: it marks the address (an event on the top
//   document) and goes there.
//
// A mark lives for its activation alone: the script that made it ends it two
// tasks later, once the engine has asked about whatever navigation the
// activation started (at once for a link, in a task of its own for a form or
// a script's navigation), whether it went, the page's script cancelled it or
// the engine's checks stopped it. Within that it serves one navigation to
// exactly its address. Any other link that is no document is refused unasked:
// a frame's, however it goes (a link, a form, window.open, a navigation of
// the page, with or without the player's gesture), the page's own sent by
// script without the function, and a server's redirect. Documents are asked
// of the game, which is told whether the top document asked for them.
//
// A frame's own navigations are kept to documents as well: a script run in
// every document before the document's own gives it a content security
// policy whose frame-src and object-src allow web, file, blob and data
// documents only, which the engine enforces in the web process before it
// asks anything.
class FrameLinkGuard {
public:
    // Before the view loads anything.
    explicit FrameLinkGuard(WebKitWebView* web);
    ~FrameLinkGuard();

    FrameLinkGuard(const FrameLinkGuard&) = delete;
    FrameLinkGuard& operator=(const FrameLinkGuard&) = delete;

    // The main frame shows a new document: the earlier one's marks go.
    void documentCommitted();

    enum class Verdict {
        Refused,  // a link that is no document, not marked: the game is not asked
        Unasked,  // a document the top document did not ask for (a frame's own, a redirect's)
        Asked,    // marked by the top document: its mark is used up
    };
    // What a navigation (of the page or one of its frames, or a new window)
    // is: a web, file, blob, data or about: document is always the game's to
    // decide on, and it is told whether the top document asked for it; any
    // other link only with the top document's mark.
    Verdict judge(WebKitNavigationAction* action);

    // A web, file, blob, data or about: document: not a link out of the page.
    static bool isDocumentLink(const char* uri);

private:
    // "ID ADDRESS": the activation ID leads to the address (a later mark of
    // the same activation replaces its address).
    static void _onMark(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);
    // "ID": the activation is over.
    static void _onEnd(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);

    struct Mark {
        std::string activation;
        std::string address;
    };

    WebKitUserContentManager* mContent = nullptr;
    // The addresses of the top document's activations still going on, oldest first.
    std::vector<Mark> mMarks;
};
