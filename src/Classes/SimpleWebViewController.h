#pragma once

#include <string>

namespace Platform {
class WebBrowser;
}

// A local page of the game's content with a Done button. Where pages show
// outside the game (the desktop's browser), the page is handed over and the
// screen reports itself done at once.
class SimpleWebViewController {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void didDismissSimpleWebView(SimpleWebViewController* screen) = 0;
    };

    // The browser is not owned.
    explicit SimpleWebViewController(Platform::WebBrowser& browser);

    void setDelegate(Delegate* delegate) { mDelegate = delegate; }
    // Loads the file (an absolute path) as a file link.
    void loadLocalFile(const std::string& path);
    void donePressed();

private:
    Platform::WebBrowser& mBrowser;
    Delegate* mDelegate = nullptr;
};
