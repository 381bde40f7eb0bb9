#include "Desktop/FrameLinkGuard.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Desktop/FrameLinkGuard.activations.js.h"
#include "Desktop/FrameLinkGuard.marking.js.h"
#include "Desktop/FrameLinkGuard.page.js.h"
#include "Desktop/FrameLinkGuard.policy.js.h"

namespace {

// What a frame may show, and what the page may go to or open whoever asks.
const char* const kDocumentSchemes[] = {"http", "https", "file", "blob", "data"};

const char* const kWorld = "plonko3-frames";
const char* const kMarkHandler = "plonko3Mark";
const char* const kEndHandler = "plonko3End";
const char* const kSendHandler = "plonko3Link";

// What the scripts are handed, as a script's object: the schemes of
// documents, and the names of the helper's message handlers.
std::string constants()
{
    std::string schemes;
    for (const char* scheme : kDocumentSchemes) schemes += std::string(schemes.empty() ? "'" : ", '") + scheme + "'";
    return std::string("{documentSchemes: [") + schemes + "], markHandler: '" + kMarkHandler + "', endHandler: '" +
           kEndHandler + "', sendHandler: '" + kSendHandler + "'}";
}

// A script file's function called with the arguments: the call starts a
// line of its own, as the file may end in a comment.
std::string called(const char* script, const std::string& arguments)
{
    return std::string("(") + script + "\n)(" + arguments + ")";
}

std::string policyScript()
{
    return called(kPolicyScript, constants()) + ";";
}

// The marking script and the page's each run the activations' library in their world.
std::string markingScript()
{
    return called(kMarkingScript, constants() + ", " + called(kActivationsScript, constants())) + ";";
}

std::string pageScript()
{
    return called(kPageScript, called(kActivationsScript, constants())) + ";";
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
    const bool document = isDocumentLink(uri);
    // The top document marked the address it asked for, not where a server sends it on.
    const bool redirected = webkit_navigation_action_is_redirect(action);
    // A link that is no document reaches the game only as the top document
    // sends it (_onSend), or as the engine sends a form the top document
    // marked: whatever else asks the engine for it, a frame or the page's
    // script, is refused.
    const bool form = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
    const bool marked = uri != nullptr && !redirected && (document || form) && _takeMark(uri);
    if (!document) return marked ? Verdict::Sent : Verdict::Refused;
    return marked ? Verdict::Asked : Verdict::Unasked;
}

bool FrameLinkGuard::_takeMark(const std::string& address)
{
    const auto before = mMarks.size();
    // Used once: an address two activations marked at once goes with both
    // (a form sent by the page's click handler, then by the click itself,
    // which the engine sends once).
    mMarks.erase(std::remove_if(mMarks.begin(), mMarks.end(), [&](const Mark& m) { return m.address == address; }),
                 mMarks.end());
    return mMarks.size() < before;
}

void FrameLinkGuard::_onMark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    const std::string text = textOf(result);
    const std::size_t space = text.find(' ');
    if (space == 0 || space == std::string::npos || space + 1 == text.size()) return;
    Mark mark{text.substr(0, space), text.substr(space + 1)};
    // A link that is no document serves only the engine's sending of a form
    // (judge); a script address runs in the page, and one without a scheme is no link.
    const char* scheme = g_uri_peek_scheme(mark.address.c_str());
    if (scheme == nullptr || g_strcmp0(scheme, "javascript") == 0) return;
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
