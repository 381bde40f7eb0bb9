#pragma once

#include <string>

#include "Platform/WebCookieStore.h"

namespace Platform {

class DesktopHelper;

// The desktop helper's cookie store: its web engine keeps the cookies in a
// text file (one cookie a line: domain, subdomains flag, path, secure flag,
// expiry, name, value and, from newer engines, the same-site rule,
// tab-separated; "#HttpOnly_" before the domain of an
// HTTP-only cookie), which the game reads without the helper, matching the
// lines as the engine does (domain and subdomains flag, path, secure flag,
// expiry) and taking only whole lines of a regular file. Hidden loads and
// removals go through the helper; with no helper running, a removal rewrites
// the file itself.
class DesktopCookieStore : public WebCookieStore {
public:
    DesktopCookieStore(DesktopHelper& helper, std::string cookieFile);

    std::optional<std::string> cookie(const std::string& url, const std::string& name) override;
    bool loadHidden(const std::string& url) override;
    void deleteCookie(const std::string& url, const std::string& name) override;

    // The host of an http or https link, lower case; empty when none.
    static std::string hostOf(const std::string& url);

private:
    DesktopHelper& mHelper;
    std::string mFile;
};

} // namespace Platform
