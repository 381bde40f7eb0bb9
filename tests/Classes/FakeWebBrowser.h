#pragma once

// A browser for the tests: it notes what it is asked to load and lets the
// test play the page's loads, links and errors.
#include <string>
#include <vector>

#include "Platform/WebBrowser.h"

namespace shell {

class FakeWebBrowser : public Platform::WebBrowser {
public:
    Delegate* delegate = nullptr;
    std::vector<std::string> loaded;
    bool outside = false;
    int stops = 0;

    void setDelegate(Delegate* d) override { delegate = d; }
    void loadURL(const std::string& url) override { loaded.push_back(url); }
    void stopLoading() override { ++stops; }
    bool showsPagesOutside() const override { return outside; }

    // The page asks to follow a link; true when the browser would load it.
    bool follow(const std::string& url, const std::string& fromPage)
    {
        return delegate == nullptr || delegate->shouldStartLoad(url, fromPage);
    }
    void start()
    {
        if (delegate != nullptr) delegate->didStartLoad();
    }
    void fail()
    {
        if (delegate != nullptr) delegate->didFailLoad("offline");
    }
};

} // namespace shell
