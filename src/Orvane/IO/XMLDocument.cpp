/*
 * Reads a whole file into memory, parses it with libxml2 and offers walks over the resulting tree
 * that accept null. A failed read or parse leaves the document pointer null and root() passes that
 * null on, so a caller can chain rootNamed(), firstChild() and nextSibling() and test just the
 * final result. The nodes handed out belong to the document and must not be used after it is
 * destroyed.
 */
#include "Orvane/IO/XMLDocument.h"

#include <climits>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/IO/FileHelper.h"

namespace Orvane {

XMLDocument::XMLDocument(const std::string& path)
{
    // Read through FileHelper, so that a FIFO or device in a file's place
    // (a user folder's scene or car) is refused instead of waited on.
    static_assert(FileHelper::kDefaultMaxReadBytes <= INT_MAX, "libxml2 takes the size as an int");
    std::string bytes;
    if (!FileHelper::readWholeFile(path, bytes)) return;
    mDoc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

XMLDocument::~XMLDocument()
{
    if (mDoc != nullptr) xmlFreeDoc(mDoc);
}

_xmlNode* XMLDocument::root() const
{
    return mDoc != nullptr ? xmlDocGetRootElement(mDoc) : nullptr;
}

_xmlNode* XMLDocument::rootNamed(const char* name) const
{
    _xmlNode* node = root();
    return node != nullptr && isElement(node, name) ? node : nullptr;
}

bool XMLDocument::isElement(const _xmlNode* node, const char* name)
{
    // Text and comment nodes sit in the same sibling lists as elements, so the type is tested
    // before the name.
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return false;
    return name == nullptr || std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

_xmlNode* XMLDocument::firstChild(const _xmlNode* parent, const char* name)
{
    if (parent == nullptr) return nullptr;
    for (_xmlNode* n = parent->children; n != nullptr; n = n->next) {
        if (isElement(n, name)) return n;
    }
    return nullptr;
}

_xmlNode* XMLDocument::nextSibling(const _xmlNode* node, const char* name)
{
    if (node == nullptr) return nullptr;
    for (_xmlNode* n = node->next; n != nullptr; n = n->next) {
        if (isElement(n, name)) return n;
    }
    return nullptr;
}

std::string XMLDocument::content(const _xmlNode* node)
{
    if (node == nullptr) return std::string();
    // libxml2 returns a newly allocated string, with the text of nested elements included; it is
    // copied and then freed here.
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

} // namespace Orvane
