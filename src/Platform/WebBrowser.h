#pragma once

#include <string>

namespace Platform {

// A web page shown for the game: it loads a link and reports each load it
// starts, finishes or fails, and asks before following any link. One Linux
// implementation (SystemWebBrowser, which hands pages to the desktop's
// browser) and a fake in the tests.
class WebBrowser {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Whether the browser may load url; fromPage is the link of the page
        // that asks (empty for the first load).
        virtual bool shouldStartLoad(const std::string& url, const std::string& fromPage) = 0;
        virtual void didStartLoad() = 0;
        virtual void didFinishLoad() = 0;
        virtual void didFailLoad(const std::string& error) = 0;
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
