// In the top document, in the helper's world: the player's activations
// there and the page's own (plonko3-mark and plonko3-send events on the
// document, which only the top document's scripts can send). A document
// the engine is to be asked for is marked, as an activation of its own that
// ends two tasks later; a link that is no document is sent to the helper
// (constants.markHandler, endHandler and sendHandler name its message
// handlers). The forms in shadow roots are the page's world's to watch
// alone: watched from both, a form sent into a frame would send its link
// twice. activations is the library both worlds run.
(function(constants, activations) {
    var handlers = window.webkit.messageHandlers;
    var activationCount = 0;
    // An activation's mark: the function that marks its address (again),
    // and its end, which comes at the latest two tasks later; after it, the
    // function marks nothing.
    function mark(address) {
        if (typeof address !== 'string' || !address) return null;
        var id = String(++activationCount);
        var over = false;
        function to(address) {
            if (!over && typeof address === 'string' && address) handlers[constants.markHandler].postMessage(id + ' ' + address);
            return to;
        }
        to.end = function() {
            if (over) return;
            over = true;
            handlers[constants.endHandler].postMessage(id);
        };
        setTimeout(function() { setTimeout(to.end, 0); }, 0);
        return to(address);
    }
    function send(address) {
        if (typeof address === 'string' && address) handlers[constants.sendHandler].postMessage(address);
    }
    var input = activations.watchInput();
    // The clicks the page's world takes for a closed shadow root of the page's.
    var claimed = new WeakSet();
    var act = {
        mark: mark,
        send: send,
        claim: function() {},
        claimed: function(event) { return claimed.has(event); },
        playersTurn: function() { return input() !== null; }
    };
    document.addEventListener('plonko3-claim', function() {
        for (var at = input(); at !== null; at = at.next) {
            if (at.event.type === 'click' || at.event.type === 'auxclick') claimed.add(at.event);
        }
    }, true);
    activations.watchLinks(window, act);
    activations.watchForms(window, act);
    // The page's own: a mark, the same activation's address again, its end; a link sent.
    var pageMark = null;
    document.addEventListener('plonko3-mark', function(event) { pageMark = mark(event.detail); }, true);
    document.addEventListener('plonko3-mark-again', function(event) { if (pageMark) pageMark(event.detail); }, true);
    document.addEventListener('plonko3-mark-end', function() { if (pageMark) pageMark.end(); }, true);
    document.addEventListener('plonko3-send', function(event) { send(event.detail); }, true);
})
