#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/WebBrowser.h"

namespace Platform {

class DesktopHelper;

// Pages in the desktop helper's web view, laid over the game's window: every
// navigation is asked of the delegate, and the view's load start, finish and
// failure are reported to it. A full page covers the game; a simple page (the
// content's local pages) has a Done button. A page window the player closed
// (Done, Escape, the window manager) is reported through the closed handler.
// File links are shown only for files inside the allowed folder; a simple
// page whose file cannot be shown is an empty page.
// When the helper cannot be had, the unavailable handler gets the reason and
// the link, so that the page can be shown another way; when the helper ends
// while a page is open, the page has failed.
class DesktopWebBrowser : public WebBrowser {
public:
    enum class Kind { Full, Simple };

    DesktopWebBrowser(DesktopHelper& helper, Kind kind, std::string allowedFolder);
    ~DesktopWebBrowser() override;

    DesktopWebBrowser(const DesktopWebBrowser&) = delete;
    DesktopWebBrowser& operator=(const DesktopWebBrowser&) = delete;

    void setDelegate(Delegate* delegate) override { mDelegate = delegate; }
    void loadURL(const std::string& url) override;
    // Closes the page: the view goes with its load.
    void stopLoading() override;
    bool showsPagesOutside() const override { return false; }

    void setUnavailableHandler(std::function<void(const std::string& reason, const std::string& url)> handler)
    {
        mUnavailable = std::move(handler);
    }
    void setClosedHandler(std::function<void()> handler) { mClosed = std::move(handler); }
    // The simple page's Done button, in the player's language (empty: the helper's own).
    void setDoneLabel(std::string label) { mDoneLabel = std::move(label); }
    bool isOpen() const { return mOpen; }

private:
    void _onLine(const std::vector<std::string>& fields);
    // The helper's page window went (closed, or its helper ended).
    void _pageGone();
    bool _mayLoad(const std::string& url) const;
    void _sendOpen(const std::string& url);

    DesktopHelper& mHelper;
    Kind mKind;
    std::string mView;
    std::string mAllowedFolder;
    std::string mDoneLabel;
    Delegate* mDelegate = nullptr;
    int mListener = 0;
    bool mOpen = false;
    // The link being opened until the helper says it is ready (for the fallback).
    std::string mPendingURL;
    bool mHelperReady = false;
    std::function<void(const std::string&, const std::string&)> mUnavailable;
    std::function<void()> mClosed;
    // Counts the pages that went: a question is answered only while the page that asked is open.
    std::uint64_t mPagesGone = 0;
    // Gone with the browser: a line's handling stops once a call out let the browser go.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Platform
