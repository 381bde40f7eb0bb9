// In every document, in the helper's world, before the document's own
// scripts: a content security policy whose frame-src and object-src allow
// the documents alone (constants.documentSchemes). A policy a meta element
// in the head gives holds for the document's life, even once the element is
// gone: the element goes again at once, before the parser has written
// anything, so the page never meets it.
(function(constants) {
    var root = document.documentElement;
    if (!root) return;
    var html = 'http://www.w3.org/1999/xhtml';
    var head = document.createElementNS(html, 'head');
    var meta = document.createElementNS(html, 'meta');
    var documents = constants.documentSchemes.map(function(scheme) { return scheme + ':'; }).join(' ');
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', 'frame-src ' + documents + '; object-src ' + documents);
    head.appendChild(meta);
    root.insertBefore(head, root.firstChild);
    root.removeChild(head);
})
