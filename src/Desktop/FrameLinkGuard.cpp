#include "Desktop/FrameLinkGuard.h"

#include <algorithm>
#include <string>
#include <utility>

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

// What the player's activations in the top document lead to (both scripts
// below run it; act is the world's own: act.mark(address) marks a document
// the engine is about to be asked for and returns the function that marks
// the same activation again, with its end; act.send(address) sends a link
// that is no document; act.claim() and act.claimed(event) keep a click
// the page's world handles from being handled twice; act.playersTurn()
// says whether one of the player's input events is being dispatched):
// - a click (the primary button) or a middle click leads where the engine
//   follows it: to the link it lands on, or one around it, unless something
//   there takes the click instead (a box to tick, and for the primary button
//   a form's button, a details' summary or a label of a control). A link
//   that is no document is sent once the click's dispatch is over, only when
//   its default stands, to the address the engine followed;
// - a form being sent, by the engine itself (the player's click on its
//   button, Return in its field: no script beneath the submit event) or by
//   the page's script while one of the player's input events is being
//   dispatched (its own click handler): its address, from the submitter's
//   formaction and formmethod or the form's own, and for GET the entries the
//   engine sends (the formdata event's: with an image button's coordinates
//   and what the page's own listeners added), in the form's character set.
//   A form the page's script sends at any other time (a timer, a frame's
//   message) leads nowhere the page asked for.
// watchLinks(target, act) and watchForms(target, act) put the listeners on
// a window or shadow root.
std::string activatedScript()
{
    std::string documents;
    for (const char* scheme : kDocumentSchemes) documents += std::string(documents.empty() ? "'" : ", '") + scheme + "'";
    return R"(
    // As they were before any page's script ran (the page's world is the page's to change).
    var NativeError = Error;
    var apply = Reflect.apply;
    var indexOf = String.prototype.indexOf;
    var documentSchemes = [)" + documents + R"(, 'about'];
    function isDocument(address) {
        var scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(address);
        return !!scheme && documentSchemes.indexOf(scheme[1].toLowerCase()) >= 0;
    }
    // A link out of the page: no document, nor a script the engine runs in the page.
    function leadsOut(address) {
        return !!address && !isDocument(address) && !/^\s*javascript:/i.test(address);
    }
    var html = 'http://www.w3.org/1999/xhtml';
    function isHtml(node, name) {
        return !!node && node.nodeType === 1 && node.namespaceURI === html && node.localName === name;
    }
    function editable(node) {
        while (node && !(node instanceof HTMLElement)) node = node.parentElement;
        return !!node && node.isContentEditable;
    }
    // Where a link leads as the engine follows it now; empty for anything
    // else (a link without an address, one in editable content).
    function linkAddress(node) {
        if (!node || node.nodeType !== 1 || (node.localName !== 'a' && node.localName !== 'area')) return '';
        var href = node.href;
        var value = typeof href === 'string' ? (node.hasAttribute('href') ? href : '')
                                             : (href && typeof href.animVal === 'string' ? href.animVal : '');
        if (!value || editable(node)) return '';
        try { return new URL(value, node.baseURI).href; } catch (e) { return ''; }
    }
    function checkable(node) {
        return isHtml(node, 'input') && (node.type === 'checkbox' || node.type === 'radio');
    }
    // Takes the primary button's click, wherever in its path it lands, from
    // any link around: a form's button that sends or resets it, a details'
    // summary.
    function activates(node) {
        if ((isHtml(node, 'button') || isHtml(node, 'input')) && node.form && !node.disabled)
            return node.type === 'submit' || node.type === 'reset' || node.type === 'image';
        var details = node && node.parentElement;
        return isHtml(node, 'summary') && isHtml(details, 'details') &&
               Array.prototype.find.call(details.children, function(c) { return isHtml(c, 'summary'); }) === node;
    }
    // The link the engine follows from a click along its path (target first), if any.
    function followedLink(event, path) {
        var primary = event.type === 'click';
        if (checkable(path[0])) return null;
        if (!linkAddress(path[0]) && primary && path.some(activates)) return null;
        for (var i = 0; i < path.length; ++i) {
            var node = path[i];
            if (linkAddress(node)) return node.hasAttribute('download') ? null : node;
            // A label clicks its control instead, unless the click went through it.
            if (primary && isHtml(node, 'label') && node.control && path.indexOf(node.control) < 0) return null;
        }
        return null;
    }
    function watchLinks(target, act) {
        ['click', 'auxclick'].forEach(function(type) {
            target.addEventListener(type, function(event) {
                if (!event.isTrusted || event.button !== (type === 'click' ? 0 : 1)) return;
                act.claim();
                var link = followedLink(event, event.composedPath());
                if (!link) return;
                var address = linkAddress(link);
                var marked = isDocument(address) ? act.mark(address) : null;
                // Last on the window, once the page's own listeners have had
                // the click: a document link they kept from running ends its
                // mark in this task, before any frame's task could use it;
                // what they made of the link is what the engine follows.
                var followed = null;
                function last(e) {
                    if (e !== event) return;
                    window.removeEventListener(type, last);
                    if ((event.defaultPrevented || act.claimed(event)) && marked) marked.end();
                    queueMicrotask(function() { followed = linkAddress(link); });
                }
                window.addEventListener(type, last);
                setTimeout(function() {
                    window.removeEventListener(type, last);
                    if (event.defaultPrevented || act.claimed(event)) return;
                    if (followed === null) followed = linkAddress(link);
                    if (leadsOut(followed)) act.send(followed);
                }, 0);
            }, true);
        });
    }
    // The byte sequences of the characters beyond ASCII in an encoding,
    // found by decoding every one- and two-byte sequence with the engine's
    // own decoder.
    var tables = {};
    function tableOf(encoding) {
        var decoder = new TextDecoder(encoding);
        var table = new Map();
        var singleByte = true;
        function learn(bytes) {
            var text = decoder.decode(Uint8Array.from(bytes));
            if (Array.from(text).length !== 1 || text === '\ufffd') return false;
            if (!table.has(text)) table.set(text, bytes);
            return true;
        }
        for (var b = 0x80; b < 0x100; ++b) singleByte = learn([b]) && singleByte;
        for (var lead = 0x81; !singleByte && lead < 0xff; ++lead) {
            for (var trail = 0x40; trail < 0xff; ++trail) learn([lead, trail]);
        }
        return table;
    }
    // A text's bytes in the encoding; a character it cannot hold as the
    // engine writes it, a numeric character reference.
    function encode(text, encoding) {
        if (encoding === 'utf-8') return Array.from(new TextEncoder().encode(text));
        var table = tables[encoding] || (tables[encoding] = tableOf(encoding));
        var bytes = [];
        Array.from(text).forEach(function(character) {
            var code = character.codePointAt(0);
            if (code < 0x80) bytes.push(code);
            else if (table.has(character)) bytes.push.apply(bytes, table.get(character));
            else Array.from('&#' + code + ';').forEach(function(c) { bytes.push(c.charCodeAt(0)); });
        });
        return bytes;
    }
    function formEncoding(form) {
        var labels = (form.getAttribute('accept-charset') || '').split(/[\s,]+/);
        labels.push(document.characterSet);
        for (var i = 0; i < labels.length; ++i) {
            if (!labels[i]) continue;
            try {
                var name = new TextDecoder(labels[i]).encoding;
                return name === 'utf-16le' || name === 'utf-16be' ? 'utf-8' : name;
            } catch (e) {}
        }
        return 'utf-8';
    }
    // application/x-www-form-urlencoded, line breaks as CR LF.
    function urlencoded(text, encoding) {
        return encode(text.replace(/\r\n|\r|\n/g, '\r\n'), encoding).map(function(b) {
            if (b === 0x20) return '+';
            var kept = b === 0x2a || b === 0x2d || b === 0x2e || b === 0x5f || (b >= 0x30 && b <= 0x39) ||
                       (b >= 0x41 && b <= 0x5a) || (b >= 0x61 && b <= 0x7a);
            return kept ? String.fromCharCode(b) : '%' + (b < 16 ? '0' : '') + b.toString(16).toUpperCase();
        }).join('');
    }
    function formAddress(form, submitter, entries) {
        var method = submitter && submitter.hasAttribute('formmethod') ? submitter.formMethod : form.method;
        var action = submitter && submitter.hasAttribute('formaction') ? submitter.formAction : form.action;
        if (method === 'dialog') return '';
        if (method !== 'get') return action;
        // A form sent with GET replaces the address's query by its entries.
        var encoding = formEncoding(form);
        var query = [];
        entries.forEach(function(value, name) {
            var text = typeof value === 'string' ? value : value.name;
            query.push(urlencoded(name, encoding) + '=' + urlencoded(text, encoding));
        });
        var hash = action.indexOf('#');
        var fragment = hash < 0 ? '' : action.slice(hash);
        var base = hash < 0 ? action : action.slice(0, hash);
        var question = base.indexOf('?');
        return (question < 0 ? base : base.slice(0, question)) + '?' + query.join('&') + fragment;
    }
    function watchForms(target, act) {
        // The submit event names the submitter; the formdata event that the
        // engine fires next, in the same task, only if the form goes on, has
        // its entries.
        var sending = null;
        target.addEventListener('submit', function(event) {
            // First, while nothing else has run: beneath this listener, the
            // engine alone, or the script that sends the form.
            var stack = new NativeError().stack;
            if (!event.isTrusted) return;
            var byEngine = typeof stack === 'string' && apply(indexOf, stack, ['\n']) < 0;
            var sent = sending = {form: event.target, submitter: event.submitter || null,
                                  players: byEngine || act.playersTurn()};
            setTimeout(function() { if (sending === sent) sending = null; }, 0);
        }, true);
        target.addEventListener('formdata', function(event) {
            var sent = sending;
            if (!event.isTrusted || !sent || sent.form !== event.target) return;
            sending = null;
            if (!sent.players) return;
            var address = formAddress(sent.form, sent.submitter, event.formData);
            var again = isDocument(address) ? act.mark(address) : null;
            // Last in this dispatch: the entries once the page's own listeners have had them.
            function last() {
                target.removeEventListener('formdata', last);
                address = formAddress(sent.form, sent.submitter, event.formData);
                if (again) again(address);
                again = null;
            }
            target.addEventListener('formdata', last);
            // A page's listener that stopped the event keeps the first address.
            setTimeout(function() {
                target.removeEventListener('formdata', last);
                again = null;
                if (leadsOut(address)) act.send(address);
            }, 0);
        }, true);
    }
    // The player's input events in this document being dispatched now.
    function watchInput() {
        var dispatching = [];
        function now() {
            return dispatching = dispatching.filter(function(e) { return e.eventPhase !== 0; });
        }
        ['click', 'auxclick', 'dblclick', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'keydown',
         'keypress', 'keyup', 'touchstart', 'touchend'].forEach(function(type) {
            window.addEventListener(type, function(event) {
                if (event.isTrusted) now().push(event);
            }, true);
        });
        return now;
    }
)";
}

const char* const kWorld = "plonko3-frames";
const char* const kMarkHandler = "plonko3Mark";
const char* const kEndHandler = "plonko3End";
const char* const kSendHandler = "plonko3Link";

// In the top document, in the helper's world: the player's activations
// there and the page's own (plonko3-mark and plonko3-send events on the
// document, which only the top document's scripts can send). A document
// the engine is to be asked for is marked, as an activation of its own that
// ends two tasks later; a link that is no document is sent to the helper.
// The forms of the open shadow roots an activation passes through are
// watched too (a form's events stay inside its root).
std::string markingScript()
{
    return std::string(R"((function() {
    var handlers = window.webkit.messageHandlers;
    var activations = 0;
    // An activation's mark: the function that marks its address (again),
    // and its end, which comes at the latest two tasks later; after it, the
    // function marks nothing.
    function mark(address) {
        if (typeof address !== 'string' || !address) return null;
        var id = String(++activations);
        var over = false;
        function to(address) {
            if (!over && typeof address === 'string' && address) handlers.)") + kMarkHandler + R"(.postMessage(id + ' ' + address);
            return to;
        }
        to.end = function() {
            if (over) return;
            over = true;
            handlers.)" + kEndHandler + R"(.postMessage(id);
        };
        setTimeout(function() { setTimeout(to.end, 0); }, 0);
        return to(address);
    }
    function send(address) {
        if (typeof address === 'string' && address) handlers.)" + kSendHandler + R"(.postMessage(address);
    })" + activatedScript() + R"(
    var input = watchInput();
    // The clicks the page's world takes for a closed shadow root of the page's.
    var claimed = new WeakSet();
    var act = {
        mark: mark,
        send: send,
        claim: function() {},
        claimed: function(event) { return claimed.has(event); },
        playersTurn: function() { return input().length > 0; }
    };
    document.addEventListener('plonko3-claim', function() {
        input().forEach(function(e) { if (e.type === 'click' || e.type === 'auxclick') claimed.add(e); });
    }, true);
    watchLinks(window, act);
    watchForms(window, act);
    var roots = new WeakSet();
    ['click', 'keydown'].forEach(function(type) {
        window.addEventListener(type, function(event) {
            if (!event.isTrusted) return;
            event.composedPath().forEach(function(node) {
                if (!(node instanceof ShadowRoot) || roots.has(node)) return;
                roots.add(node);
                watchForms(node, act);
            });
        }, true);
    });
    // The page's own: a mark, the same activation's address again, its end; a link sent.
    var pageMark = null;
    document.addEventListener('plonko3-mark', function(event) { pageMark = mark(event.detail); }, true);
    document.addEventListener('plonko3-mark-again', function(event) { if (pageMark) pageMark(event.detail); }, true);
    document.addEventListener('plonko3-mark-end', function() { if (pageMark) pageMark.end(); }, true);
    document.addEventListener('plonko3-send', function(event) { send(event.detail); }, true);
})();)";
}

// In the top document, in the page's own world, before the page's scripts:
// plonko3.sendLink, and the player's activations inside the closed shadow
// roots the page attaches, which the helper's world cannot see into.
std::string pageScript()
{
    return std::string(R"((function() {
    function tell(type, address) {
        document.dispatchEvent(new CustomEvent(type, {detail: String(address)}));
    }
    // The helper's world keeps the mark; this one names it.
    function mark(address) {
        if (!address) return null;
        tell('plonko3-mark', address);
        function again(address) {
            if (address) tell('plonko3-mark-again', address);
            return again;
        }
        again.end = function() { tell('plonko3-mark-end', ''); };
        return again;
    })") + activatedScript() + R"(
    var input = watchInput();
    var act = {
        mark: mark,
        send: function(address) { tell('plonko3-send', address); },
        // The click is this world's: the helper's, which sees only the root's host, leaves it.
        claim: function() { tell('plonko3-claim', ''); },
        claimed: function() { return false; },
        playersTurn: function() { return input().length > 0; }
    };
    var attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function attachShadow() {
        var root = attach.apply(this, arguments);
        if (root.mode === 'closed') {
            watchLinks(root, act);
            watchForms(root, act);
        }
        return root;
    };
    Object.defineProperty(window, 'plonko3', {value: Object.freeze({
        sendLink: function sendLink(address) {
            var url = new URL(String(address), document.baseURI).href;
            if (leadsOut(url)) {
                act.send(url);
                return;
            }
            mark(url);
            location.href = url;
        }
    })});
})();)";
}

// Activations going on at once beyond these (a page that makes marks faster
// than its tasks end them): the oldest go.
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

// The text a message of the marking script holds; empty for anything else.
std::string textOf(WebKitJavascriptResult* result)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return std::string();
    char* text = jsc_value_to_string(value);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

void connectHandler(WebKitUserContentManager* content, const char* name, GCallback callback, gpointer self)
{
    g_signal_connect(content, (std::string("script-message-received::") + name).c_str(), callback, self);
    webkit_user_content_manager_register_script_message_handler_in_world(content, name, kWorld);
}

} // namespace

bool FrameLinkGuard::isDocumentLink(const char* uri)
{
    // An empty or inline document of a frame (about:blank, about:srcdoc) too.
    const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
    if (scheme == nullptr) return false;
    if (g_strcmp0(scheme, "about") == 0) return true;
    for (const char* known : kDocumentSchemes) {
        if (g_strcmp0(scheme, known) == 0) return true;
    }
    return false;
}

FrameLinkGuard::FrameLinkGuard(WebKitWebView* web, std::function<void(const std::string&)> sent)
    : mContent(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(web)))),
      mSent(std::move(sent))
{
    // Every frame's document, as its root element comes, before any of its scripts.
    addScript(mContent, policyScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kWorld);
    // The handlers are of the helper's world, which no script of a page or frame reaches.
    connectHandler(mContent, kMarkHandler, G_CALLBACK(_onMark), this);
    connectHandler(mContent, kEndHandler, G_CALLBACK(_onEnd), this);
    connectHandler(mContent, kSendHandler, G_CALLBACK(_onSend), this);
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
    // A link that is no document reaches the game only as the top document
    // sends it (_onSend), never as the engine goes there: whatever asks the
    // engine for it, a frame or the page's script, is refused.
    if (!isDocumentLink(uri)) return Verdict::Refused;
    // The top document marked the address it asked for, not where a server sends it on.
    if (webkit_navigation_action_is_redirect(action)) return Verdict::Unasked;
    const std::string address = uri;
    const auto before = mMarks.size();
    // Used once: an address two activations marked at once goes with both.
    mMarks.erase(std::remove_if(mMarks.begin(), mMarks.end(), [&](const Mark& m) { return m.address == address; }),
                 mMarks.end());
    return mMarks.size() < before ? Verdict::Asked : Verdict::Unasked;
}

void FrameLinkGuard::_onMark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    const std::string text = textOf(result);
    const std::size_t space = text.find(' ');
    if (space == 0 || space == std::string::npos || space + 1 == text.size()) return;
    Mark mark{text.substr(0, space), text.substr(space + 1)};
    // Only documents are marked: anything else goes by _onSend alone.
    if (!isDocumentLink(mark.address.c_str())) return;
    auto* guard = static_cast<FrameLinkGuard*>(self);
    auto& marks = guard->mMarks;
    const auto same = std::find_if(marks.begin(), marks.end(), [&](const Mark& m) { return m.activation == mark.activation; });
    if (same != marks.end()) {
        same->address = std::move(mark.address);
        return;
    }
    marks.push_back(std::move(mark));
    if (marks.size() > kMaxMarks) marks.erase(marks.begin());
}

void FrameLinkGuard::_onEnd(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    const std::string activation = textOf(result);
    auto& marks = static_cast<FrameLinkGuard*>(self)->mMarks;
    marks.erase(std::remove_if(marks.begin(), marks.end(), [&](const Mark& m) { return m.activation == activation; }),
                marks.end());
}

void FrameLinkGuard::_onSend(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    const std::string address = textOf(result);
    // A document is the engine's to go to, asked about as it goes; a script
    // address runs in the page; anything without a scheme is no link.
    const char* scheme = g_uri_peek_scheme(address.c_str());
    if (scheme == nullptr || g_strcmp0(scheme, "javascript") == 0 || isDocumentLink(address.c_str())) return;
    auto* guard = static_cast<FrameLinkGuard*>(self);
    if (guard->mSent) guard->mSent(address);
}
