// In the top document, in the page's own world, before the page's scripts:
// plonko3.sendLink, and the player's activations inside the page's shadow
// roots: its forms in any it attaches, in the open ones of its markup and in
// those an activation passes through (their events stay inside the root,
// and the form may be sent from outside it), its links in the closed ones
// it attaches, which the helper's world cannot see into. The
// helper's world keeps the marks and sends the links (the plonko3-* events
// on the document); activations is the library both worlds run.
(function(activations) {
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
    }
    var input = activations.watchInput();
    var act = {
        mark: mark,
        send: function(address) { tell('plonko3-send', address); },
        // The click is this world's: the helper's, which sees only the root's host, leaves it.
        claim: function() { tell('plonko3-claim', ''); },
        claimed: function() { return false; },
        playersTurn: function() { return input() !== null; }
    };
    // A form's events stay inside its root, open or closed.
    var roots = new WeakSet();
    function watchRoot(root) {
        if (roots.has(root)) return;
        roots.add(root);
        activations.watchForms(root, act);
    }
    var attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function attachShadow() {
        var root = attach.apply(this, arguments);
        watchRoot(root);
        // A click crosses an open root's edge to the helper's world.
        if (root.mode === 'closed') activations.watchLinks(root, act);
        return root;
    };
    // Roots made otherwise: the open ones an activation passes through, and
    // those of the page's markup, whose forms a button outside may send.
    ['click', 'keydown'].forEach(function(type) {
        window.addEventListener(type, function(event) {
            if (!event.isTrusted) return;
            event.composedPath().forEach(function(node) {
                if (node instanceof ShadowRoot) watchRoot(node);
            });
        }, true);
    });
    document.addEventListener('DOMContentLoaded', function() {
        (function walk(root) {
            Array.prototype.forEach.call(root.querySelectorAll('*'), function(node) {
                if (!node.shadowRoot) return;
                watchRoot(node.shadowRoot);
                walk(node.shadowRoot);
            });
        })(document);
    }, true);
    Object.defineProperty(window, 'plonko3', {value: Object.freeze({
        sendLink: function sendLink(address) {
            var url = new URL(String(address), document.baseURI).href;
            if (activations.leadsOut(url)) {
                act.send(url);
                return;
            }
            mark(url);
            location.href = url;
        }
    })});
})
