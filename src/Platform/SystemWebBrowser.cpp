/*
 * Decides whether a link may leave the game and reports the outcome to the delegate as page-load
 * callbacks. loadURL passes web links through unchanged and sends everything else to
 * checkedLocalFile, whose empty result means refusal. All callbacks come before loadURL returns.
 */
#include "Platform/SystemWebBrowser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>

namespace fs = std::filesystem;

namespace Platform {

SystemWebBrowser::SystemWebBrowser(std::function<bool(const std::string&)> opener, std::string allowedFolder)
    : mOpener(std::move(opener)), mAllowedFolder(std::move(allowedFolder))
{
}

std::string SystemWebBrowser::checkedLocalFile(const std::string& url, const std::string& folder)
{
    if (!boost::algorithm::istarts_with(url, "file://") || folder.empty()) return {};
    const std::string path = url.substr(7);
    if (path.empty() || path.front() != '/' || path.find_first_of("?#%") != std::string::npos) return {};
    if (std::any_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return {};
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec)) return {};
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return {};
    // Both sides are canonical, so links and ".." are already resolved. For folder /a/b,
    // /a/b/c.html gives "c.html", while /a/bc/x.html gives "../bc/x.html" and is refused, though a
    // plain prefix test would accept it.
    const fs::path relative = real.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return {};
    return real.string();
}

void SystemWebBrowser::loadURL(const std::string& url)
{
    std::string target;
    if (boost::algorithm::istarts_with(url, "http://") || boost::algorithm::istarts_with(url, "https://")) target = url;
    else target = checkedLocalFile(url, mAllowedFolder);
    WebBrowser::Navigation navigation;
    navigation.url = url;
    // The delegate is asked even when target is empty; its refusal ends the load with no further
    // callback.
    if (mDelegate != nullptr && !mDelegate->shouldStartLoad(navigation)) return;
    if (mDelegate != nullptr) mDelegate->didStartLoad();
    if (target.empty() || !mOpener || !mOpener(target)) {
        if (mDelegate != nullptr) mDelegate->didFailLoad("the page cannot be opened");
        return;
    }
    // Finished means that the opener accepted the target, not that a page was displayed.
    if (mDelegate != nullptr) mDelegate->didFinishLoad();
}

} // namespace Platform
