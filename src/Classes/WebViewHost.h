#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes/CoverBackButton.h"
#include "Classes/FullScreenWebViewController.h"
#include "Classes/SimpleWebViewController.h"
#include "Platform/BackKey.h"

class Plonko3ViewController;

namespace Platform {
class DesktopHelper;
class DesktopWebBrowser;
class SystemWebBrowser;
class WebBrowser;
} // namespace Platform

// The view controller's web pages: the backend's full-screen page and the
// content's local pages, and the choice of what shows them. With the desktop
// helper they show in its web view over the game's window; where it cannot
// be had (no display, no helper, no web engine) they go to the desktop's
// browser and the player is told so once. While a full-screen page is open
// the frame loop stands, the loading indicator shows until the page says it
// has loaded, and the page's links go where its controller routes them.
// Until the helper's window covers the game's, the game's window has the
// player: Escape or the back button over the still picture close the page
// as its own dismiss link does.
class WebViewHost : public FullScreenWebViewController::Delegate, public SimpleWebViewController::Delegate {
public:
    explicit WebViewHost(Plonko3ViewController& owner);
    ~WebViewHost() override;

    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // A browser for both kinds of page (not owned); when not set, the
    // desktop helper's or, failing that, the desktop's browser.
    void setWebBrowser(Platform::WebBrowser* browser) { mBrowser = browser; }
    // The desktop helper (not owned); none: pages go to the desktop's browser.
    void setDesktopHelper(Platform::DesktopHelper* helper) { mHelper = helper; }
    // Seconds a full-screen page has to announce itself (30 s; shorter in tests).
    void setLoadTimeout(double seconds) { mLoadTimeout = seconds; }

    void presentFullScreenWebView(const std::string& url);
    void dismissFullScreenWebView();
    FullScreenWebViewController* getFullScreenWebView() const { return mFullScreenWebView.get(); }
    // A local page (an absolute path inside the content folder) with a Done button.
    void showLocalPage(const std::string& path);
    bool showingLocalPage() const { return mSimpleWebView != nullptr; }
    // Page controllers that ended inside their own calls go at the next frame.
    void dropEndedPages();

    // Over the still picture while a page is open: the shade (the loading
    // indicator's, when it is not showing it already) and the helper page's back button.
    void drawCover(float width, float height);

    void didDismissSimpleWebView(SimpleWebViewController* screen) override;
    void dismissFullScreenWebViewBecauseOfTimeout(FullScreenWebViewController* screen) override;

private:
    Platform::WebBrowser& _browser(bool fullPage);
    Platform::SystemWebBrowser& _systemBrowser();
    // The desktop's browser takes a page the helper could not show.
    void _handOutside(const std::string& reason, const std::string& url, bool fullPage);
    void _noticeOutside();
    // The player's way back while the page loads (the helper's page only).
    void _offerWayBack(bool offer);

    Plonko3ViewController& mOwner;
    Platform::WebBrowser* mBrowser = nullptr;
    Platform::DesktopHelper* mHelper = nullptr;
    double mLoadTimeout = FullScreenWebViewController::kLoadTimeout;
    std::unique_ptr<Platform::DesktopWebBrowser> mDesktopFull;
    std::unique_ptr<Platform::DesktopWebBrowser> mDesktopSimple;
    std::unique_ptr<Platform::SystemWebBrowser> mSystemBrowser;
    bool mToldOutside = false;
    // While set, pages go to the desktop's browser (a page the helper could not show).
    bool mForceOutside = false;
    // A page the helper could not show is handed on from the loop, outside the calls that found it.
    std::uint64_t mHandOutsideTimer = 0;
    std::unique_ptr<SimpleWebViewController> mSimpleWebView;
    std::unique_ptr<FullScreenWebViewController> mFullScreenWebView;
    // A page controller that ended inside one of its own calls: freed at the next frame.
    std::unique_ptr<FullScreenWebViewController> mEndedFullScreenWebView;
    std::unique_ptr<SimpleWebViewController> mEndedSimpleWebView;
    Platform::BackKey mBackKey;
    CoverBackButton mBackButton;
    bool mOfferingWayBack = false;
};
