/*
 * Finds or deletes the engine's cookies for a link by name. Both go through one asynchronous query
 * and return before it finishes. The result reaches a callback later, so a lookup answers by
 * message, not by return value.
 */
#include "Desktop/EngineCookies.h"

#include "Desktop/DesktopApp.h"

void EngineCookies::_withCookies(const std::string& url, Each each)
{
    WebKitCookieManager* manager = webkit_web_context_get_cookie_manager(webkit_web_context_get_default());
    webkit_cookie_manager_get_cookies(
        manager, url.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The heap copy of each outlives _withCookies; this lambda owns it and deletes it
            // after its single call.
            auto* callback = static_cast<Each*>(data);
            auto* manager = WEBKIT_COOKIE_MANAGER(source);
            GList* cookies = webkit_cookie_manager_get_cookies_finish(manager, result, nullptr);
            (*callback)(manager, cookies);
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            delete callback;
        },
        new Each(std::move(each)));
}

void EngineCookies::find(DesktopApp& app, const std::string& number, const std::string& url, const std::string& name)
{
    // app is held by reference, so it must still exist when the cookies arrive; number and name
    // are copied.
    _withCookies(url, [&app, number, name](WebKitCookieManager*, GList* cookies) {
        for (GList* item = cookies; item != nullptr; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            if (name == soup_cookie_get_name(cookie)) {
                app.send({"found-cookie", number, soup_cookie_get_value(cookie)});
                return;
            }
        }
        app.send({"found-cookie", number});
    });
}

void EngineCookies::remove(const std::string& url, const std::string& name)
{
    _withCookies(url, [name](WebKitCookieManager* manager, GList* cookies) {
        // No early return as in find: cookies of one name can differ in path or domain.
        for (GList* item = cookies; item != nullptr; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            if (name == soup_cookie_get_name(cookie))
                webkit_cookie_manager_delete_cookie(manager, cookie, nullptr, nullptr, nullptr);
        }
    });
}
