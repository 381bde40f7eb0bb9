#pragma once

// A browser for the tests: it notes what it is asked to load and lets the
// test play the page's loads, links and errors.
#include <string>
#include <vector>

#include "Platform/WebBrowser.h"
#include "Vexo/Network/VexoAppSettings.h"

namespace shell {

// The backend configured at a host while the object lives, so that the
// game takes its links from pages there.
class BackendAt {
public:
    explicit BackendAt(const std::string& host)
    {
        VexoAppSettings::Values values;
        values.apiHost = host;
        values.apiKey = "test key";
        values.apiSecret = "test secret";
        VexoAppSettings::configure(values);
    }
    ~BackendAt() { VexoAppSettings::reset(); }
    BackendAt(const BackendAt&) = delete;
    BackendAt& operator=(const BackendAt&) = delete;
};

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

    // The page (the document fromPage) asks to follow a link, or one of its
    // frames (or a redirect) when not pageAsked; true when the browser would
    // load it.
    bool follow(const std::string& url, const std::string& fromPage, bool pageAsked = true)
    {
        Navigation navigation;
        navigation.url = url;
        navigation.page = fromPage;
        navigation.pageAsked = pageAsked;
        return delegate == nullptr || delegate->shouldStartLoad(navigation);
    }
    void start()
    {
        if (delegate != nullptr) delegate->didStartLoad();
    }
    void fail()
    {
        if (delegate != nullptr) delegate->didFailLoad("offline");
    }
    // The load stopped, the page shown before staying.
    void stop()
    {
        if (delegate != nullptr) delegate->didStopLoad();
    }
    // The load brought a page back from the page cache as it was.
    void restore()
    {
        if (delegate == nullptr) return;
        delegate->didFinishLoad();
        delegate->didRestorePage();
    }
};

} // namespace shell
