#pragma once

#include <string>

namespace Platform {

// A web page shown for the game: it loads a link and reports each load it
// starts, finishes or fails, and asks before following any link. One Linux
// implementation (SystemWebBrowser, which hands pages to the desktop's
// browser) and a fake in the tests.
class WebBrowser {
public:
    // A load the page asks for, as far as the browser can tell.
    struct Navigation {
        std::string url;
        // The document the page's main frame shows (its link) when the load
        // is asked for; empty before the first, for the game's own load.
        std::string page;
        // A server's redirect of an earlier request, not a request of a page.
        bool redirect = false;
        // A frame inside the page is about to show the document url (asked
        // once its answer has come, before any of it runs). Otherwise a
        // navigation, which the browser cannot tell apart by the frame that
        // asks: the page's own, or one of its frames'.
        bool subFrame = false;
        // The page's main frame is about to show the document url (asked
        // once the server has answered its load, before any of it runs).
        // Its load was asked for by the page's own top document, or by the
        // game, when pageAsked; redirect when a server sent it on.
        bool mainDocument = false;
        // The page's own top document asked for the navigation (a link or
        // form of its own the player activated, or its script through the
        // function the page is given for it), which none of its frames can
        // make it say. Only such a navigation may leave the page.
        bool pageAsked = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Whether the browser may load the navigation's url.
        virtual bool shouldStartLoad(const Navigation& navigation) = 0;
        virtual void didStartLoad() = 0;
        virtual void didFinishLoad() = 0;
        // The load that finished brought a page back from the browser's page
        // cache as it was (a step back or forward): its scripts do not run
        // again to say it loaded.
        virtual void didRestorePage() {}
        // The load that started stopped before its page came (another
        // navigation cancelled it: a step within the page, one the browser
        // refused, the player's next link): the page shown stays as it was.
        virtual void didStopLoad() {}
        virtual void didFailLoad(const std::string& error) = 0;
        // The browser refused a navigation without asking: a link that leaves
        // the page, which its own document did not ask for.
        virtual void didRefuseLoad(const Navigation&) {}
    };

    virtual ~WebBrowser() = default;

    virtual void setDelegate(Delegate* delegate) = 0;
    // http, https or file links.
    virtual void loadURL(const std::string& url) = 0;
    virtual void stopLoading() = 0;
    // True when pages are shown outside the game (its own window shows nothing).
    virtual bool showsPagesOutside() const = 0;
};

} // namespace Platform
