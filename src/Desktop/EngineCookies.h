#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

class DesktopApp;

// The web engine's own cookie store: the cookies it sends to a link, those of
// the session (which only its network process holds) as well as those it
// keeps in the cookie file.
class EngineCookies {
public:
    // Answers the game with {"found-cookie", number} and, when the engine
    // sends a cookie called name to url, the value of the first it sends.
    static void find(DesktopApp& app, const std::string& number, const std::string& url, const std::string& name);
    // Removes the cookies called name that the engine sends to url.
    static void remove(const std::string& url, const std::string& name);

private:
    // each: the engine's manager and the cookies it sends to url (none when
    // it could not say), in the order it sends them.
    using Each = std::function<void(WebKitCookieManager* manager, GList* cookies)>;
    static void _withCookies(const std::string& url, Each each);
};
