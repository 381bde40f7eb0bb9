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
// own events: a page's script cannot make one the engine calls trusted.
//
// In a frame's document it says "frame" for each press, release and key, and
// when the frame loses the focus (its blur listeners run next, with the
// gesture of the press that took the focus away). The pointer coming in says
// "frame" too when it comes with the player's gesture (the press of a
// pointer resting where the frame has moved sends it first, a button down),
// into a frame the player activated a moment ago (it may still open
// windows), or into a document the frame wrote anew (its own listeners may
// come first). Else it only moved there, which gives no gesture: "over-in"
// (what the frame hears next is reported before its listeners), or "over"
// when it went over one of the frame's own frames.
//
// In the page's own document it says "over" when the pointer goes over a
// frame, "frame" when the focus leaves the page, and for a press "page", or
// "away" while the focus is in a frame; at the press's first event after
// (the focus moving, the release, the key's release) "stayed" if the focus
// is still in the frame, else "return", and "settled" from a task queued
// then, unless the page said anything meanwhile (see the header).
const char* const kInputScript = R"((function() {
    var input = window.webkit.messageHandlers.plonko3Input;
    var frames = ['iframe', 'frame', 'object', 'embed'];
    function isFrame(node) {
        return !!node && frames.indexOf(node.localName) >= 0;
    }
    if (window !== window.top) {
        // The frame replaced its document by writing a new one (the same
        // document object, cleared): our listeners came back with its first
        // element, after any the frame added meanwhile.
        var replaced = window.plonko3Document === document;
        window.plonko3Document = document;
        ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'auxclick', 'dblclick', 'contextmenu', 'keydown',
         'keypress', 'keyup', 'touchstart', 'touchend', 'drop'].forEach(function(type) {
            window.addEventListener(type, function(event) {
                if (event.isTrusted) input.postMessage('frame');
            }, true);
        });
        ['pointerover', 'pointerenter', 'mouseover', 'mouseenter'].forEach(function(type) {
            window.addEventListener(type, function(event) {
                if (!event.isTrusted) return;
                var activated = !navigator.userActivation || navigator.userActivation.isActive;
                if (event.buttons !== 0 || activated || replaced) input.postMessage('frame');
                // The element under the pointer: an enter event goes to each of its ancestors too.
                else if (type === 'pointerover' || type === 'mouseover')
                    input.postMessage(isFrame(event.target) ? 'over' : 'over-in');
            }, true);
        });
        window.addEventListener('blur', function(event) {
            if (event.isTrusted && event.target === window) input.postMessage('frame');
        }, true);
        return;
    }
    var said = 0;             // words said so far
    var frameHost = null;     // what the focus went into a frame through, while it has not been seen back
    var lastFocused = null;   // the page's element the focus last came to, as the page's tree shows it
    var pressed = '';         // the press whose first event after has not come: 'away' or 'page'
    var settling = false;     // "return" or "stayed" said, its "settled" not yet
    function say(word) {
        ++said;
        input.postMessage(word);
    }
    // The focused element, through open shadow roots however deep.
    function focused() {
        var node = document.activeElement;
        while (node && node.shadowRoot && node.shadowRoot.activeElement) node = node.shadowRoot.activeElement;
        return node;
    }
    // A frame in a closed shadow root shows the focus in it on the root's host only.
    function focusInFrame() {
        var node = focused();
        return isFrame(node) || (!!frameHost && node === frameHost);
    }
    function back(event) {
        if (!event.isTrusted || !pressed) return;
        var stayed = pressed === 'away' && focusInFrame();
        pressed = '';
        settling = true;
        say(stayed ? 'stayed' : 'return');
        var mark = said;
        setTimeout(function() {
            settling = false;
            if (said === mark) say('settled');
        }, 0);
    }
    // A press starts with its first event; a mouse's press goes on with its mousedown.
    ['pointerdown', 'mousedown', 'keydown', 'touchstart'].forEach(function(type) {
        window.addEventListener(type, function(event) {
            if (!event.isTrusted) return;
            if (type !== 'mousedown') pressed = '';
            if (focusInFrame()) {
                pressed = 'away';
                say('away');
            } else if (pressed !== 'away') {
                // A press while the last one settles waits for its own settling.
                if (!settling) say('page');
                pressed = 'page';
            }
        }, true);
    });
    ['focus', 'focusin', 'pointerup', 'mouseup', 'click', 'keyup', 'touchend'].forEach(function(type) {
        window.addEventListener(type, function(event) {
            if (event.isTrusted && (type === 'focus' || type === 'focusin') && !isFrame(event.target)) {
                frameHost = null;
                if (event.target !== window) lastFocused = event.target;
            }
            back(event);
        }, true);
    });
    window.addEventListener('pointerover', function(event) {
        if (event.isTrusted && isFrame(event.target)) say('over');
    }, true);
    window.addEventListener('blur', function(event) {
        if (!event.isTrusted || event.target !== window) return;
        // Whether the focus went into a frame or to another window, and
        // whether the window has the keyboard at all: the focused element
        // says which (a frame, or a host the page never saw the focus come to).
        var node = focused();
        var page = !node || node === document.body || node === document.documentElement || node === lastFocused;
        if (isFrame(node) || !page) frameHost = node;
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
    mBeforeOver = Input::Elsewhere;
}

bool FrameLinkGuard::admits(WebKitNavigationAction* action, bool newWindow) const
{
    if (isDocumentLink(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) return true;
    if (!newWindow && !webkit_navigation_action_is_user_gesture(action)) return true;
    switch (mInput) {
    case Input::Page: return true;
    // Only what the player clicked: a link or a form's button of the page, which the click carries.
    case Input::Returning: return webkit_navigation_action_get_mouse_button(action) != 0;
    case Input::Elsewhere:
    case Input::Over:
    case Input::Away: break;
    }
    return false;
}

void FrameLinkGuard::_onInput(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* where = jsc_value_to_string(value);
    auto* guard = static_cast<FrameLinkGuard*>(self);
    Input& input = guard->mInput;
    if (g_strcmp0(where, "page") == 0) {
        input = Input::Page;
    } else if (g_strcmp0(where, "away") == 0) {
        input = Input::Away;
    } else if (g_strcmp0(where, "frame") == 0) {
        input = Input::Elsewhere;
    } else if (g_strcmp0(where, "over") == 0) {
        if (input != Input::Over) guard->mBeforeOver = input;
        input = Input::Over;
    } else if (g_strcmp0(where, "over-in") == 0) {
        // The pointer only moved into a frame that reports its own input.
        if (input == Input::Over) input = guard->mBeforeOver;
    } else if (g_strcmp0(where, "stayed") == 0 && input == Input::Away) {
        // The focus never left the frame: nothing of the frame's ran with the press.
        input = Input::Page;
    } else if (g_strcmp0(where, "return") == 0 || g_strcmp0(where, "stayed") == 0) {
        if (input != Input::Page) input = Input::Returning;
    } else if (g_strcmp0(where, "settled") == 0) {
        // Not over a frame's word that came meanwhile.
        if (input == Input::Returning) input = Input::Page;
    }
    g_free(where);
}
