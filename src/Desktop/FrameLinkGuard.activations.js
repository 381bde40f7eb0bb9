// What the player's activations in the top document lead to: a library
// that the marking script and the page's script each run in their world
// (constants.documentSchemes: the schemes of documents besides about:). act
// is the world's own: act.mark(address) marks a document the engine is about
// to be asked for (or a form's link that is no document, which the engine's
// navigation with the form sends) and returns the function that marks the
// same activation again, with its end; act.send(address) sends a link that
// is no document;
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
// - a form the engine sends, once its submit event was dispatched and
//   nobody cancelled it, where the engine itself started it (the player's
//   click on its button, Return in its field: no script beneath the submit
//   event) or the page's script did while one of the player's input events
//   is being dispatched (its own click handler): its address is marked, a
//   link that is no document too, for the navigation the engine makes with
//   the form (one sending that replaces another makes one navigation; a
//   form taken out of the document as it is sent makes none); a link that
//   is no document into a frame or another window, where the engine never
//   goes, is sent once the sending's tasks are over, unless the engine
//   dropped or replaced the sending. The address comes from the
//   submitter's formaction and formmethod or the form's own, and for GET the
//   entries the engine sends (the formdata event's that the engine fires as
//   it sends the form: with the submitter's name and value, an image
//   button's coordinates and what the page's own listeners added), in the
//   form's character set. A form the page's script sends at any other time
//   (a timer, a frame's message) leads nowhere the page asked for, and a
//   FormData the page's script builds of a form is no sending of it.
// Whether a script lies beneath an event is told by what the page's script
// cannot change, in the page's world as in the helper's: the engine runs the
// microtasks a listener queued as soon as the listener returns, unless a
// script's call lies beneath it.
// watchLinks(target, act) and watchForms(target, act) put the listeners on
// a window or shadow root; watchInput() returns the function that gives the
// player's input events being dispatched now: a list of {event, next}, null
// when there is none.
(function(constants) {
    // As they were before any page's script ran (the page's world is the
    // page's to change, its builtins too).
    var apply = Reflect.apply;
    var enqueue = queueMicrotask;
    var later = setTimeout;
    var listenTo = EventTarget.prototype.addEventListener;
    var stopListening = EventTarget.prototype.removeEventListener;
    var phaseOf = Object.getOwnPropertyDescriptor(Event.prototype, 'eventPhase').get;
    var preventedOf = Object.getOwnPropertyDescriptor(Event.prototype, 'defaultPrevented').get;
    var connectedOf = Object.getOwnPropertyDescriptor(Node.prototype, 'isConnected').get;
    var documentSchemes = constants.documentSchemes.concat(['about']);
    function on(target, type, listener, capture) {
        apply(listenTo, target, [type, listener, capture]);
    }
    function off(target, type, listener, capture) {
        apply(stopListening, target, [type, listener, capture]);
    }
    // Whether the event is being dispatched now.
    function dispatching(event) {
        return apply(phaseOf, event, []) !== 0;
    }
    // Listens (in the capture phase) with the listener, which is handed the
    // event and whether the engine alone dispatches it, with no script's call
    // beneath (not the click the engine makes for a script's click(), a
    // label's of its control too, nor a form a script's requestSubmit()
    // sends): a probe just before it queues a microtask, which has run by
    // the time the listener runs only when nothing lay beneath the probe.
    function listen(target, type, listener) {
        var probe = null;
        on(target, type, function(event) {
            var box = {event: event, ran: false};
            probe = box;
            enqueue(function() { box.ran = true; });
        }, true);
        on(target, type, function(event) {
            var box = probe;
            probe = null;
            listener(event, !!box && box.event === event && box.ran);
        }, true);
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
            listen(target, type, function(event, alone) {
                // The player's own click, in its first dispatch (a click a
                // script dispatches again is no longer trusted).
                if (!event.isTrusted || !alone || event.button !== (type === 'click' ? 0 : 1)) return;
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
                    off(window, type, last, false);
                    if ((apply(preventedOf, event, []) || act.claimed(event)) && marked) marked.end();
                    enqueue(function() { followed = linkAddress(link); });
                }
                on(window, type, last, false);
                later(function() {
                    off(window, type, last, false);
                    if (apply(preventedOf, event, []) || act.claimed(event)) return;
                    if (followed === null) followed = linkAddress(link);
                    if (leadsOut(followed)) act.send(followed);
                }, 0);
            });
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
    // Where the form's sending goes: the page's own window, or a frame or
    // another window (its submitter's formtarget, the form's target, the
    // document's base target).
    function inOwnWindow(form, submitter) {
        var name = submitter && submitter.hasAttribute('formtarget') ? submitter.getAttribute('formtarget')
                                                                      : form.getAttribute('target');
        if (!name) {
            var base = document.querySelector('base[target]');
            name = base ? base.getAttribute('target') : '';
        }
        return ['', '_self', '_top', '_parent'].indexOf(name.trim().toLowerCase()) >= 0;
    }
    // The sending of each form that this script sends itself, still to go.
    var sendings = new WeakMap();
    function watchForms(target, act) {
        // The submit event names the submitter. Once its dispatch is over and
        // nobody cancelled it, the engine sends the form at once: it builds
        // the entries with a formdata event for the form, in the same task,
        // with no script's call beneath but the one that sent the form. A
        // FormData the page's script builds of the form fires one too: as
        // the submit event is being dispatched (a check of the form in its
        // listener), or after, from a script beneath, when nothing was sent.
        var sending = null;
        listen(target, 'submit', function(event, alone) {
            if (!event.isTrusted) return;
            var sent = sending = {event: event, form: event.target, submitter: event.submitter || null, alone: alone,
                                  players: alone || act.playersTurn()};
            later(function() { if (sending === sent) sending = null; }, 0);
        });
        listen(target, 'formdata', function(event, alone) {
            var sent = sending;
            if (!event.isTrusted || !sent || sent.form !== event.target || dispatching(sent.event)) return;
            // The first after the submit's dispatch is the engine's, or none is.
            sending = null;
            if (!sent.players || apply(preventedOf, sent.event, []) || (sent.alone && !alone)) return;
            var form = sent.form;
            var address = formAddress(form, sent.submitter, event.formData);
            if (!address || /^\s*javascript:/i.test(address)) return;
            // The engine asks about its navigation with the form, which the
            // mark serves, where it leads to a document or in the page's own
            // window. A link that is no document into a frame or another
            // window it never goes to (the frames are kept to documents):
            // this sends it itself, once the sending's tasks are over, unless
            // the engine dropped it or sent the form again in its place.
            var again = isDocument(address) || inOwnWindow(form, sent.submitter) ? act.mark(address) : null;
            var itself = again ? null : {address: address, dropped: false};
            if (itself) {
                if (sendings.has(form)) sendings.get(form).dropped = true;
                sendings.set(form, itself);
            }
            // Last in this dispatch: the entries once the page's own listeners
            // have had them; a form they took out of the document is not sent.
            function last() {
                off(target, 'formdata', last, false);
                var connected = apply(connectedOf, form, []);
                var now = formAddress(form, sent.submitter, event.formData);
                if (again && !connected) again.end();
                else if (again) again(now);
                if (itself && !connected) itself.dropped = true;
                else if (itself) itself.address = now;
                again = null;
            }
            on(target, 'formdata', last, false);
            // A page's listener that stopped the event keeps the first address.
            later(function() {
                off(target, 'formdata', last, false);
                again = null;
                if (!itself) return;
                if (sendings.get(form) === itself) sendings.delete(form);
                if (!itself.dropped && leadsOut(itself.address)) act.send(itself.address);
            }, 0);
        });
    }
    // The player's input events in this document being dispatched now.
    function watchInput() {
        // Each kept in a list of the script's own objects, which no builtin of
        // the page's touches: {event, next}.
        var first = null;
        // Each in its first dispatch: one a script dispatches again is no longer trusted.
        function now() {
            var kept = null;
            for (var at = first; at !== null; at = at.next) {
                if (at.event.isTrusted && dispatching(at.event)) kept = {event: at.event, next: kept};
            }
            first = kept;
            return kept;
        }
        ['click', 'auxclick', 'dblclick', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'keydown',
         'keypress', 'keyup', 'touchstart', 'touchend'].forEach(function(type) {
            listen(window, type, function(event, alone) {
                // The player's own: none the engine dispatches for a script's call.
                if (event.isTrusted && alone) first = {event: event, next: now()};
            });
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
