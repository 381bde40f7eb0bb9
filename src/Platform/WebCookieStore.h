#pragma once

#include <optional>
#include <string>

namespace Platform {

// The cookie store of the game's web pages, as the backend client sees it.
// One Linux implementation (the desktop helper's, kept in a text file in the
// user folder) and fakes in the tests.
class WebCookieStore {
public:
    virtual ~WebCookieStore() = default;
    // The value of the first cookie called name that the store sends to url; nothing when none.
    virtual std::optional<std::string> cookie(const std::string& url, const std::string& name) = 0;
    // Loads url in a page nobody sees, so that the cookies of its answer are
    // kept; false when no page can be loaded.
    virtual bool loadHidden(const std::string& url) = 0;
    virtual void deleteCookie(const std::string& url, const std::string& name) = 0;
};

} // namespace Platform
