// What the player typed in the top document's fields, in the helper's world
// of its own: the function, called with the name of the helper's message
// handler, sends it there each time the document is hidden, and returns the
// function that puts what was kept back into the same page, once its fields
// are there (kept as it was, should the page be hidden again before that).
// A field is told by its place among the document's fields (its tree and the
// open shadow roots in it) and what it is; only one the player changed
// counts, and none the engine itself keeps no state of (a password, a field
// with autocomplete off, its own or its form's, a file).
(function(handler) {
    var skipped = ['password', 'file', 'hidden', 'submit', 'reset', 'button', 'image'];
    function isField(node) {
        if (node.namespaceURI !== 'http://www.w3.org/1999/xhtml') return false;
        // Its own autocomplete, else its form's, as the engine reads them.
        var autocomplete = node.getAttribute('autocomplete') || (node.form && node.form.getAttribute('autocomplete'));
        if ((autocomplete || '').trim().toLowerCase() === 'off') return false;
        if (node.localName === 'input') return skipped.indexOf(node.type) < 0;
        return node.localName === 'textarea' || node.localName === 'select';
    }
    function fields() {
        var found = [];
        (function walk(root) {
            Array.prototype.forEach.call(root.querySelectorAll('*'), function(node) {
                if (isField(node)) found.push(node);
                if (node.shadowRoot) walk(node.shadowRoot);
            });
        })(document);
        return found;
    }
    function kind(node) {
        return [node.localName, node.type, node.name, node.id].join(' ');
    }
    function stateOf(node) {
        if (node.localName === 'select') {
            var options = Array.prototype.map.call(node.options, function(o) { return o.selected; });
            var changed = Array.prototype.some.call(node.options, function(o) { return o.selected !== o.defaultSelected; });
            return changed ? {selected: options} : null;
        }
        if (node.type === 'checkbox' || node.type === 'radio')
            return node.checked !== node.defaultChecked ? {checked: node.checked} : null;
        return node.value !== node.defaultValue ? {value: node.value} : null;
    }
    // What goes back once the document's fields are all there.
    var pending = null;
    window.addEventListener('pagehide', function(event) {
        if (!event.isTrusted) return;
        var kept = pending || [];
        if (!pending) {
            fields().forEach(function(node, at) {
                var state = stateOf(node);
                if (state) kept.push({at: at, kind: kind(node), state: state});
            });
        }
        window.webkit.messageHandlers[handler].postMessage({address: location.href, fields: kept});
    }, true);
    function put(kept) {
        var now = fields();
        kept.forEach(function(field) {
            var node = now[field.at];
            if (!node || kind(node) !== field.kind || !field.state) return;
            var state = field.state;
            if (node.localName === 'select' && Array.isArray(state.selected)) {
                Array.prototype.forEach.call(node.options, function(o, i) { o.selected = !!state.selected[i]; });
            } else if ('checked' in state) {
                node.checked = !!state.checked;
            } else if (typeof state.value === 'string') {
                node.value = state.value;
            }
        });
    }
    return function restore(kept) {
        if (!Array.isArray(kept)) return;
        if (document.readyState !== 'loading') {
            put(kept);
            return;
        }
        pending = kept;
        document.addEventListener('DOMContentLoaded', function() {
            pending = null;
            put(kept);
        }, true);
    };
})
