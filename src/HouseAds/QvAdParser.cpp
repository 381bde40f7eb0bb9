/*
 * Turns the bytes of an ad answer into a table of strings, and holds the two text helpers used on
 * its values. Parsing goes through libxml2: the document, the XPath context and the result are
 * freed in reverse order at the end, after each value has been copied out.
 */
#include "HouseAds/QvAdParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

std::map<std::string, std::string> QvAdParser::createAdDictionaryFromData(const std::string& bytes)
{
    std::map<std::string, std::string> table;
    // The size limit also keeps the cast to int below in range.
    if (bytes.empty() || bytes.size() > kMaxAnswerBytes) return table;
    // Recovery mode reads what it can of a damaged answer; never the network.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return table;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr found =
        context != nullptr ? xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//ad"), context) : nullptr;
    if (found != nullptr && found->type == XPATH_NODESET && found->nodesetval != nullptr) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            for (xmlNodePtr child = found->nodesetval->nodeTab[i]->children; child != nullptr; child = child->next) {
                if (child->type != XML_ELEMENT_NODE || child->name == nullptr) continue;
                xmlNodePtr last = nullptr;
                // Whitespace around a CDATA section counts as text nodes, so it is passed over and
                // the section is found. An element holding nothing but plain text leaves last null
                // and gives no entry.
                for (xmlNodePtr n = child->children; n != nullptr; n = n->next)
                    if (n->type != XML_TEXT_NODE) last = n;
                if (last == nullptr) continue;
                xmlChar* content = xmlNodeGetContent(last);
                const std::string key(reinterpret_cast<const char*>(child->name));
                const std::string value = content != nullptr ? reinterpret_cast<const char*>(content) : "";
                if (content != nullptr) xmlFree(content);
                if (!key.empty() && !value.empty()) table[key] = value;
            }
        }
    }
    if (found != nullptr) xmlXPathFreeObject(found);
    if (context != nullptr) xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return table;
}

std::string QvAdParser::linkTarget(const std::string& linkURL)
{
    // The order of the markers decides, not their place in the link: "x?vxrawurl=a&clickthrough=b"
    // gives "a&clickthrough=b".
    for (const char* marker : {"vxrawurl=", "clickthrough="}) {
        const std::size_t at = linkURL.rfind(marker);
        if (at != std::string::npos) return linkURL.substr(at + std::char_traits<char>::length(marker));
    }
    return linkURL;
}

std::string QvAdParser::replacingAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    // The search resumes after the inserted text, so it ends even when to contains from: "a" to
    // "aa" turns "aba" into "aabaa".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
