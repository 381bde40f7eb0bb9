#pragma once

#include <functional>
#include <string>

#include "Platform/WebBrowser.h"

namespace Platform {

// Pages in the desktop's own browser: an http or https link goes to the
// opener as it is; a file link only when it names a regular file inside the
// allowed folder (the content folder), after its real path is checked. The
// page's own links stay in that browser; the game's links come back through
// the link socket as any outside link does.
class SystemWebBrowser : public WebBrowser {
public:
    // opener: hands a link or a file path to the desktop (xdg-open).
    SystemWebBrowser(std::function<bool(const std::string&)> opener, std::string allowedFolder);

    void setDelegate(Delegate* delegate) override { mDelegate = delegate; }
    void loadURL(const std::string& url) override;
    void stopLoading() override {}
    bool showsPagesOutside() const override { return true; }

    // The file a file link names when it may be opened: a regular file whose
    // real path lies inside the folder; empty when not.
    static std::string checkedLocalFile(const std::string& url, const std::string& folder);

private:
    std::function<bool(const std::string&)> mOpener;
    std::string mAllowedFolder;
    Delegate* mDelegate = nullptr;
};

} // namespace Platform
