#include "Desktop/FrameLinkGuard.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// What a frame may show, and what the page may go to or open whoever asks.
const char* const kDocumentSchemes[] = {"http", "https", "file", "blob", "data"};

// A policy a meta element in the head gives holds for the document's life,
// even once the element is gone: the element goes again at once, before the
// parser has written anything, so the page never meets it.
std::string policyScript()
{
    std::string documents;
    for (const char* scheme : kDocumentSchemes) documents += std::string(documents.empty() ? "" : " ") + scheme + ":";
    return R"((function() {
    var root = document.documentElement;
    if (!root) return;
    var html = 'http://www.w3.org/1999/xhtml';
    var head = document.createElementNS(html, 'head');
    var meta = document.createElementNS(html, 'meta');
    var documents = ')" + documents + R"(';
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', 'frame-src ' + documents + '; object-src ' + documents);
    head.appendChild(meta);
    root.insertBefore(head, root.firstChild);
    root.removeChild(head);
})();)";
}

// Listens first, before any of the document's listeners (capture on the
// window, added before the document's scripts run), and only to the player's
// own events: a page's script cannot make one the engine calls trusted. In a
// frame's document it says "frame" for the pointer coming in (the engine
// sends that first, with the press's gesture, when the frame has moved under
// a resting pointer) and for each press, release and key. In the page's own
// document it says "frame" when the pointer goes over a frame or the focus
// leaves the page, "page" for a press in the page while the focus is in it,
// and for a press while the focus is in a frame "frame", then "return" once
// the focus is seen back in the page and "settled" from a task queued then
// (see the header).
const char* const kInputScript = R"((function() {
    var input = window.webkit.messageHandlers.plonko3Input;
    if (window !== window.top) {
        ['pointerover', 'pointerenter', 'mouseover', 'mouseenter', 'pointerdown', 'mousedown', 'pointerup', 'mouseup',
         'click', 'auxclick', 'dblclick', 'contextmenu', 'keydown', 'keypress', 'keyup', 'touchstart', 'touchend',
         'drop'].forEach(function(type) {
            window.addEventListener(type, function(event) {
                if (event.isTrusted) input.postMessage('frame');
            }, true);
        });
        return;
    }
    var frames = ['iframe', 'frame', 'object', 'embed'];
    var said = 0;              // words said so far
    var frameFocused = false;  // the focus went into a frame and has not come back
    var away = false;          // a press found the focus in a frame that has not been seen back yet
    var settling = false;      // "return" said, its "page" not yet
    function say(word) {
        ++said;
        input.postMessage(word);
    }
    function isFrame(node) {
        return !!node && frames.indexOf(node.localName) >= 0;
    }
    function focusInFrame() {
        return frameFocused || isFrame(document.activeElement);
    }
    function back(event) {
        if (!event.isTrusted || !away || focusInFrame()) return;
        away = false;
        settling = true;
        say('return');
        var mark = said;
        setTimeout(function() {
            settling = false;
            if (said === mark) say('settled');
        }, 0);
    }
    ['pointerdown', 'mousedown', 'keydown', 'touchstart'].forEach(function(type) {
        window.addEventListener(type, function(event) {
            if (!event.isTrusted) return;
            back(event);
            if (focusInFrame()) {
                away = true;
                say('frame');
            } else if (!away && !settling) {
                say('page');
            }
        }, true);
    });
    ['focus', 'focusin', 'pointerup', 'mouseup', 'click', 'keyup', 'touchend'].forEach(function(type) {
        window.addEventListener(type, function(event) {
            if (event.isTrusted && (type === 'focus' || type === 'focusin') && !isFrame(event.target))
                frameFocused = false;
            back(event);
        }, true);
    });
    window.addEventListener('pointerover', function(event) {
        if (!event.isTrusted || !isFrame(event.target)) return;
        away = false;
        say('frame');
    }, true);
    window.addEventListener('blur', function(event) {
        if (!event.isTrusted || event.target !== window) return;
        // Still focused: the focus went into one of its frames, not to another window.
        frameFocused = document.hasFocus();
        away = false;
        say('frame');
    }, true);
})();)";

const char* const kWorld = "plonko3-frames";
const char* const kInputHandler = "plonko3Input";

// What the page's menu may offer: the clipboard and text editing. Its other
// items (open a link, an image, a frame or a medium here or in a new window,
// download, back, forward, reload) navigate as the engine's own act, with no
// gesture and whichever frame the item was offered in: a frame's link so
// opened would pass for the page's own.
const WebKitContextMenuAction kMenuActionsKept[] = {
    WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

gboolean keepEditingItemsOnly(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    std::vector<WebKitContextMenuItem*> dropped;
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(entry);
        if (std::find(std::begin(kMenuActionsKept), std::end(kMenuActionsKept), action) == std::end(kMenuActionsKept))
            dropped.push_back(entry);
    }
    for (WebKitContextMenuItem* entry : dropped) webkit_context_menu_remove(menu, entry);
    // Nothing worth a menu left (separators alone): none is shown.
    bool anyAction = false;
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
        anyAction = anyAction || !webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(item->data));
    }
    return anyAction ? FALSE : TRUE;
}

bool isDocumentLink(const gchar* uri)
{
    const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
    if (scheme == nullptr) return false;
    for (const char* known : kDocumentSchemes) {
        if (g_strcmp0(scheme, known) == 0) return true;
    }
    return false;
}

} // namespace

FrameLinkGuard::FrameLinkGuard(WebKitWebView* web)
    : mContent(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(web))))
{
    // Every frame's document as its root element comes, before any of its scripts.
    WebKitUserScript* policy =
        webkit_user_script_new_for_world(policyScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(mContent, policy);
    webkit_user_script_unref(policy);
    // Every frame's document too: a press or key there is reported from there.
    // The handler is of our world, which no script of a page or frame reaches.
    g_signal_connect(mContent, (std::string("script-message-received::") + kInputHandler).c_str(), G_CALLBACK(_onInput),
                     this);
    webkit_user_content_manager_register_script_message_handler_in_world(mContent, kInputHandler, kWorld);
    WebKitUserScript* input =
        webkit_user_script_new_for_world(kInputScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(mContent, input);
    webkit_user_script_unref(input);
    // The view goes with its page window, and this guard with it.
    g_signal_connect(web, "context-menu", G_CALLBACK(keepEditingItemsOnly), nullptr);
}

FrameLinkGuard::~FrameLinkGuard()
{
    g_signal_handlers_disconnect_by_data(mContent, this);
    g_object_unref(mContent);
}

void FrameLinkGuard::documentCommitted()
{
    mInput = Input::Elsewhere;
}

bool FrameLinkGuard::admits(WebKitNavigationAction* action, bool newWindow) const
{
    if (isDocumentLink(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) return true;
    if (!newWindow && !webkit_navigation_action_is_user_gesture(action)) return true;
    switch (mInput) {
    case Input::Page: return true;
    // Only what the player clicked: a link or a form's button of the page, which the click carries.
    case Input::Returning: return webkit_navigation_action_get_mouse_button(action) != 0;
    case Input::Elsewhere: break;
    }
    return false;
}

void FrameLinkGuard::_onInput(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* where = jsc_value_to_string(value);
    auto* guard = static_cast<FrameLinkGuard*>(self);
    if (g_strcmp0(where, "page") == 0) guard->mInput = Input::Page;
    else if (g_strcmp0(where, "return") == 0) guard->mInput = Input::Returning;
    // Not over a frame's word that came meanwhile.
    else if (g_strcmp0(where, "settled") == 0 && guard->mInput == Input::Returning) guard->mInput = Input::Page;
    else if (g_strcmp0(where, "frame") == 0) guard->mInput = Input::Elsewhere;
    g_free(where);
}
