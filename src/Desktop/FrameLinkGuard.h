#pragma once

#include <webkit2/webkit2.h>

// Keeps the frames of a page to documents. WebKit does not say which frame
// asks for a navigation, not even to a web process extension (it sees a
// frame's window and the requests that go out, never where a navigation
// came from or which frame it is for), so a frame that loads a game link
// would be asked about as the page's own. What the engine does give is the
// frame-src and object-src rules of a content security policy, which it
// checks in the web process, against the parent document, before it asks
// anything. A script run in every document before the document's own, in a
// world of its own, gives the document such a policy: its frames and objects
// may show web, file, blob and data documents only. So no frame of any kind
// (about:blank, srcdoc, javascript:, written, sandboxed, loaded, an object's)
// navigates itself or another frame to any other scheme, the game's
// included; the main frame's own navigations are untouched. The policy adds
// to the page's own and never loosens it.
class FrameLinkGuard {
public:
    // Before the view loads anything.
    static void protect(WebKitWebView* web);
};
