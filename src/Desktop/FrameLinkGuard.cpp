#include "Desktop/FrameLinkGuard.h"

namespace {

// A policy a meta element in the head gives holds for the document's life,
// even once the element is gone: the element goes again at once, before the
// parser has written anything, so the page never meets it.
const char* const kPolicyScript = R"((function() {
    var root = document.documentElement;
    if (!root) return;
    var html = 'http://www.w3.org/1999/xhtml';
    var head = document.createElementNS(html, 'head');
    var meta = document.createElementNS(html, 'meta');
    var documents = 'http: https: file: blob: data:';
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', 'frame-src ' + documents + '; object-src ' + documents);
    head.appendChild(meta);
    root.insertBefore(head, root.firstChild);
    root.removeChild(head);
})();)";

const char* const kWorld = "plonko3-frames";

} // namespace

void FrameLinkGuard::protect(WebKitWebView* web)
{
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(web);
    // Every frame's document as its root element comes, before any of its scripts.
    WebKitUserScript* script =
        webkit_user_script_new_for_world(kPolicyScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}
