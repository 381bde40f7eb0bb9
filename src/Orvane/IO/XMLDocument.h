#pragma once

#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace Orvane {

// A parsed XML file, freed with the object, and the element walks every
// reader of the game's XML files needs. Never touches the network; libxml2's
// own messages are off (the reader says what went wrong, in one line).
//
//     XMLDocument doc(path);
//     _xmlNode* root = doc.rootNamed("Flipbook");   // null: missing, damaged or another kind
//     for (_xmlNode* n = XMLDocument::firstChild(root, "Frame"); n; n = XMLDocument::nextSibling(n, "Frame"))
class XMLDocument {
public:
    // Reads the file; not loaded when it is missing, not a regular file, unreadable or not well formed.
    explicit XMLDocument(const std::string& path);
    ~XMLDocument();

    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    bool isLoaded() const { return mDoc != nullptr; }
    // The root element; null when not loaded.
    _xmlNode* root() const;
    // The root element when it has this name; null otherwise.
    _xmlNode* rootNamed(const char* name) const;

    // True for an element with this name (any element when name is null).
    static bool isElement(const _xmlNode* node, const char* name);
    // The first child element of parent with this name (any when null); null when none or parent is null.
    static _xmlNode* firstChild(const _xmlNode* parent, const char* name);
    // The next sibling element after node with this name (any when null).
    static _xmlNode* nextSibling(const _xmlNode* node, const char* name);
    // The text inside an element ("" for null).
    static std::string content(const _xmlNode* node);

private:
    _xmlDoc* mDoc = nullptr;
};

} // namespace Orvane
