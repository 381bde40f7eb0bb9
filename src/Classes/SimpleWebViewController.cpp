#include "Classes/SimpleWebViewController.h"

#include "Platform/WebBrowser.h"

SimpleWebViewController::SimpleWebViewController(Platform::WebBrowser& browser) : mBrowser(browser) {}

void SimpleWebViewController::loadLocalFile(const std::string& path)
{
    mBrowser.setDelegate(nullptr);
    mBrowser.loadURL("file://" + path);
    // Nothing of the page is in the game's window: there is nothing to close.
    if (mBrowser.showsPagesOutside()) donePressed();
}

void SimpleWebViewController::donePressed()
{
    if (mDelegate != nullptr) mDelegate->didDismissSimpleWebView(this);
}
