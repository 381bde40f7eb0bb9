// What the player's activations in the top document lead to: a library
// that the marking script and the page's script each run in their world
// (constants.documentSchemes: the schemes of documents besides about:). act
// is the world's own: act.mark(address) marks a document the engine is about
// to be asked for and returns the function that marks the same activation
// again, with its end; act.send(address) sends a link that is no document;
// act.claim() and act.claimed(event) keep a click the page's world handles
// from being handled twice; act.playersTurn() says whether one of the
// player's input events is being dispatched.
// Only the player's own input counts, in its first dispatch: not a click
// the engine makes for a script's click() (a label's of its control too),
// nor an event a script dispatches again.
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
// a window or shadow root; watchInput() returns the function that lists the
// player's input events being dispatched now.
(function(constants) {
    // As they were before any page's script ran (the page's world is the page's to change).
    var NativeError = Error;
    var apply = Reflect.apply;
    var indexOf = String.prototype.indexOf;
    var documentSchemes = constants.documentSchemes.concat(['about']);
    // Nothing beneath a listener that took the stack first thing: the engine
    // alone dispatches the event, not for a script's call (a label's click()
    // clicks its control too, a form's requestSubmit() sends it).
    function byEngine(stack) {
        return typeof stack === 'string' && apply(indexOf, stack, ['\n']) < 0;
    }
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
                var stack = new NativeError().stack;
                // The player's own click, in its first dispatch (a click a
                // script dispatches again is no longer trusted).
                if (!event.isTrusted || !byEngine(stack) || event.button !== (type === 'click' ? 0 : 1)) return;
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
            var sent = sending = {form: event.target, submitter: event.submitter || null,
                                  players: byEngine(stack) || act.playersTurn()};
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
        // Each in its first dispatch: one a script dispatches again is no longer trusted.
        function now() {
            return dispatching = dispatching.filter(function(e) { return e.eventPhase !== 0 && e.isTrusted; });
        }
        ['click', 'auxclick', 'dblclick', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'keydown',
         'keypress', 'keyup', 'touchstart', 'touchend'].forEach(function(type) {
            window.addEventListener(type, function(event) {
                // The player's own: none the engine dispatches for a script's call.
                var stack = new NativeError().stack;
                if (event.isTrusted && byEngine(stack)) now().push(event);
            }, true);
        });
        return now;
    }
    return {
        leadsOut: leadsOut,
        watchLinks: watchLinks,
        watchForms: watchForms,
        watchInput: watchInput
    };
})
