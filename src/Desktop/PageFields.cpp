#include "Desktop/PageFields.h"

#include <cstdio>

#include "Desktop/PageFields.fields.js.h"

namespace {

const char* const kFieldsWorld = "plonko3-fields";
const char* const kKeptHandler = "plonko3Kept";
// The world's own name for the function that puts the fields back.
const char* const kRestore = "plonko3Restore";

// Text as a script's string literal, whatever it holds: every UTF-16 unit
// but a letter or a digit escaped.
std::string literal(const std::string& text)
{
    glong count = 0;
    gunichar2* units = g_utf8_to_utf16(text.c_str(), static_cast<glong>(text.size()), nullptr, &count, nullptr);
    std::string out = "'";
    for (glong i = 0; units != nullptr && i < count; ++i) {
        const gunichar2 unit = units[i];
        if (unit < 0x80 && g_ascii_isalnum(static_cast<gchar>(unit))) {
            out += static_cast<char>(unit);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
        out += escaped;
    }
    g_free(units);
    return out + "'";
}

} // namespace

PageFields::PageFields(WebKitWebView* web)
    : mContent(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(web))))
{
    g_signal_connect(mContent, (std::string("script-message-received::") + kKeptHandler).c_str(), G_CALLBACK(_onKept),
                     this);
    webkit_user_content_manager_register_script_message_handler_in_world(mContent, kKeptHandler, kFieldsWorld);
    // The call starts a line of its own, as the file may end in a comment.
    const std::string source =
        std::string("window.") + kRestore + " = (" + kFieldsScript + "\n)('" + kKeptHandler + "');";
    WebKitUserScript* script =
        webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFieldsWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(mContent, script);
    webkit_user_script_unref(script);
}

PageFields::~PageFields()
{
    _dropRestoring();
    g_signal_handlers_disconnect_by_data(mContent, this);
    g_object_unref(mContent);
}

void PageFields::_onKept(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    auto* fields = static_cast<PageFields*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(value)) return;
    JSCValue* address = jsc_value_object_get_property(value, "address");
    JSCValue* kept = jsc_value_object_get_property(value, "fields");
    char* text = jsc_value_is_string(address) ? jsc_value_to_string(address) : nullptr;
    const char* scheme = text != nullptr ? g_uri_peek_scheme(text) : nullptr;
    // An empty or inline document (the one that took the page's place) has nothing of the player's.
    if (scheme != nullptr && g_strcmp0(scheme, "about") != 0 && jsc_value_is_array(kept)) {
        char* json = jsc_value_to_json(kept, 0);
        fields->mAddress = text;
        fields->mFields = json != nullptr ? json : "";
        g_free(json);
    }
    g_free(text);
    g_object_unref(address);
    g_object_unref(kept);
}

void PageFields::bringingBack(const std::string& uri)
{
    _dropRestoring();
    if (mFields.empty() || uri != mAddress) return;
    // Only in the document at that address: the page's own, not the empty one still shown.
    const std::string source = "if (location.href === " + literal(mAddress) + ") window." + kRestore +
                               "(JSON.parse(" + literal(mFields) + "));";
    mRestoring = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFieldsWorld, nullptr,
                                                  nullptr);
    webkit_user_content_manager_add_script(mContent, mRestoring);
}

void PageFields::loadEnded()
{
    // Not before the page brought back was shown: its document took the
    // script as it started, long before its load ended.
    if (!mReturned) return;
    mReturned = false;
    _dropRestoring();
}

void PageFields::_dropRestoring()
{
    if (mRestoring == nullptr) return;
    webkit_user_content_manager_remove_script(mContent, mRestoring);
    webkit_user_script_unref(mRestoring);
    mRestoring = nullptr;
}
