#include "Desktop/FrameLinkGuard.h"

#include <algorithm>
#include <iterator>
#include <string>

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

// The address an activation of the player's leads to, as the engine will
// ask about it: the first link or form button on the event's path, as the
// listener sees the path; or a form sent by Return in one of its fields.
// Empty when it leads to none. (In both scripts below.)
const char* const kActivatedScript = R"(
    function formAddress(form, submitter) {
        var method = submitter && submitter.hasAttribute('formmethod') ? submitter.formMethod : form.method;
        var action = submitter && submitter.hasAttribute('formaction') ? submitter.formAction : form.action;
        if (method === 'dialog') return '';
        if (method !== 'get') return action;
        // A form sent with GET replaces the address's query by its fields.
        var query = new URLSearchParams(new FormData(form, submitter || undefined)).toString();
        var hash = action.indexOf('#');
        var fragment = hash < 0 ? '' : action.slice(hash);
        var base = hash < 0 ? action : action.slice(0, hash);
        var question = base.indexOf('?');
        return (question < 0 ? base : base.slice(0, question)) + '?' + query + fragment;
    }
    function activated(event) {
        var path = event.composedPath();
        if (event.type === 'keydown') {
            var field = path[0];
            var sends = event.key === 'Enter' && !!field && field.localName === 'input' && !!field.form;
            return sends ? formAddress(field.form, null) : '';
        }
        for (var i = 0; i < path.length; ++i) {
            var node = path[i];
            if (!node || node.nodeType !== 1) continue;
            var name = node.localName;
            if ((name === 'a' || name === 'area') && node.hasAttribute('href') && typeof node.href === 'string')
                return node.href;
            if (name === 'button' || name === 'input') {
                var submits = node.type === 'submit' || (name === 'input' && node.type === 'image');
                return submits && node.form ? formAddress(node.form, node) : '';
            }
        }
        return '';
    }
    var activations = ['click', 'auxclick', 'keydown'];
    // Marks what the player's activation leads to; and, once the page's own
    // handlers have had it, takes the mark back when they kept it from
    // going there (its default prevented): no mark waits for another to use.
    function markActivation(event, mark, unmark) {
        if (!event.isTrusted) return;
        var address = activated(event);
        if (!address) return;
        mark(address);
        setTimeout(function() { if (event.defaultPrevented) unmark(address); }, 0);
    }
)";

const char* const kWorld = "plonko3-frames";
const char* const kMarkHandler = "plonko3Mark";
const char* const kUnmarkHandler = "plonko3Unmark";

// In the top document, in the helper's world: the player's activations there
// and the page's own marks and withdrawals (plonko3-mark and plonko3-unmark
// events on the document, which only the top document's scripts can send)
// go to the helper.
std::string markingScript()
{
    return std::string(R"((function() {
    var handlers = window.webkit.messageHandlers;
    function send(handler, address) {
        if (typeof address === 'string' && address) handler.postMessage(address);
    }
    function mark(address) { send(handlers.)") + kMarkHandler + R"(, address); }
    function unmark(address) { send(handlers.)" + kUnmarkHandler + R"(, address); })" + kActivatedScript + R"(
    activations.forEach(function(type) {
        window.addEventListener(type, function(event) { markActivation(event, mark, unmark); }, true);
    });
    document.addEventListener('plonko3-mark', function(event) { mark(event.detail); }, true);
    document.addEventListener('plonko3-unmark', function(event) { unmark(event.detail); }, true);
})();)";
}

// In the top document, in the page's own world, before the page's scripts:
// plonko3.sendLink, and the player's activations inside the closed shadow
// roots the page attaches, which the helper's world cannot see into.
std::string pageScript()
{
    return std::string(R"((function() {
    function tell(type, address) {
        if (address) document.dispatchEvent(new CustomEvent(type, {detail: String(address)}));
    }
    function mark(address) { tell('plonko3-mark', address); }
    function unmark(address) { tell('plonko3-unmark', address); })") + kActivatedScript + R"(
    var attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function attachShadow() {
        var root = attach.apply(this, arguments);
        if (root.mode === 'closed') {
            activations.forEach(function(type) {
                root.addEventListener(type, function(event) { markActivation(event, mark, unmark); }, true);
            });
        }
        return root;
    };
    Object.defineProperty(window, 'plonko3', {value: Object.freeze({
        sendLink: function sendLink(address) {
            var url = new URL(String(address), document.baseURI).href;
            mark(url);
            location.href = url;
        }
    })});
})();)";
}

// A document the engine shows, or an empty or inline one of a frame
// (about:blank, about:srcdoc): not a link to anything outside the page.
bool isDocumentLink(const gchar* uri)
{
    const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
    if (scheme == nullptr) return false;
    if (g_strcmp0(scheme, "about") == 0) return true;
    for (const char* known : kDocumentSchemes) {
        if (g_strcmp0(scheme, known) == 0) return true;
    }
    return false;
}

// Marks a page made and never went to: the oldest go beyond these.
const std::size_t kMaxMarks = 16;

// In the world of that name, else in the page's own.
void addScript(WebKitUserContentManager* content, const std::string& source, WebKitUserContentInjectedFrames frames,
               const char* world)
{
    const WebKitUserScriptInjectionTime start = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    WebKitUserScript* script = world != nullptr
                                   ? webkit_user_script_new_for_world(source.c_str(), frames, start, world, nullptr, nullptr)
                                   : webkit_user_script_new(source.c_str(), frames, start, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// The address a message of the marking script holds; empty for anything else.
std::string addressOf(WebKitJavascriptResult* result)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return std::string();
    char* text = jsc_value_to_string(value);
    std::string address = text != nullptr ? text : "";
    g_free(text);
    return address;
}

} // namespace

FrameLinkGuard::FrameLinkGuard(WebKitWebView* web)
    : mContent(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(web))))
{
    // Every frame's document, as its root element comes, before any of its scripts.
    addScript(mContent, policyScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kWorld);
    // The handler is of the helper's world, which no script of a page or frame reaches.
    g_signal_connect(mContent, (std::string("script-message-received::") + kMarkHandler).c_str(), G_CALLBACK(_onMark),
                     this);
    g_signal_connect(mContent, (std::string("script-message-received::") + kUnmarkHandler).c_str(),
                     G_CALLBACK(_onUnmark), this);
    webkit_user_content_manager_register_script_message_handler_in_world(mContent, kMarkHandler, kWorld);
    webkit_user_content_manager_register_script_message_handler_in_world(mContent, kUnmarkHandler, kWorld);
    addScript(mContent, markingScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kWorld);
    addScript(mContent, pageScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
}

FrameLinkGuard::~FrameLinkGuard()
{
    g_signal_handlers_disconnect_by_data(mContent, this);
    g_object_unref(mContent);
}

void FrameLinkGuard::documentCommitted()
{
    mMarks.clear();
}

FrameLinkGuard::Verdict FrameLinkGuard::judge(WebKitNavigationAction* action)
{
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const Verdict unmarked = isDocumentLink(uri) ? Verdict::Unasked : Verdict::Refused;
    // The top document marked the address it asked for, not where a server sends it on.
    if (uri == nullptr || webkit_navigation_action_is_redirect(action)) return unmarked;
    const auto mark = std::find(mMarks.begin(), mMarks.end(), uri);
    if (mark == mMarks.end()) return unmarked;
    mMarks.erase(mark);
    return Verdict::Asked;
}

void FrameLinkGuard::_onMark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    const std::string address = addressOf(result);
    if (address.empty()) return;
    auto* guard = static_cast<FrameLinkGuard*>(self);
    guard->mMarks.push_back(address);
    if (guard->mMarks.size() > kMaxMarks) guard->mMarks.pop_front();
}

void FrameLinkGuard::_onUnmark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    auto* guard = static_cast<FrameLinkGuard*>(self);
    const auto mark = std::find(guard->mMarks.rbegin(), guard->mMarks.rend(), addressOf(result));
    if (mark != guard->mMarks.rend()) guard->mMarks.erase(std::next(mark).base());
}
