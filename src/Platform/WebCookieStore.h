#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Platform {

// The cookie store of the game's web pages, as the backend client sees it.
// One Linux implementation (the desktop helper's, kept in a text file in the
// user folder) and fakes in the tests.
class WebCookieStore {
public:
    virtual ~WebCookieStore() = default;
    // The value of the first cookie called name, of those the store keeps
    // between runs, that it sends to url; nothing when none.
    virtual std::optional<std::string> cookie(const std::string& url, const std::string& name) = 0;
    // The same as the web engine would send it now, a cookie of the session
    // included; answer gets it on the main thread, perhaps at once. A store
    // whose engine does not run answers from cookie().
    virtual void findCookie(const std::string& url, const std::string& name,
                            std::function<void(const std::optional<std::string>&)> answer)
    {
        answer(cookie(url, name));
    }
    // Loads url in a page nobody sees, so that the cookies of its answer are
    // kept; false when no page can be loaded.
    virtual bool loadHidden(const std::string& url) = 0;
    virtual void deleteCookie(const std::string& url, const std::string& name) = 0;
};

} // namespace Platform
