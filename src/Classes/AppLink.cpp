/*
 * Takes a link apart and vets file references found in one. parse resets the state, then fills the
 * scheme, action and query, which get later looks up by key. parse does not check the query
 * values, so a caller that uses one as a path must pass it through isSafeFileReference first.
 */
#include "Classes/AppLink.h"

#include <algorithm>
#include <cctype>

#include "Classes/URIQuery.h"
#include "Plonko/SafePath.h"

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

bool AppLink::parse(const std::string& url)
{
    mScheme.clear();
    mAction.clear();
    mQuery.clear();
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    mScheme = lower(url.substr(0, colon));
    if (mScheme != kScheme) return false;
    const std::string rest = url.substr(colon + 3);
    // The action ends at the first of these: Open/x?k=v#t yields the action "open" and the query
    // "k=v", while the path and the fragment are dropped.
    const std::size_t hostEnd = rest.find_first_of("/?#");
    mAction = lower(rest.substr(0, hostEnd));
    if (hostEnd != std::string::npos) {
        const std::size_t q = rest.find('?', hostEnd);
        if (q != std::string::npos) {
            const std::size_t hash = rest.find('#', q);
            mQuery = URIQuery::queryDictionary(rest.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1),
                                             URIQuery::ENC_ASCII);
        }
    }
    return !mAction.empty();
}

std::string AppLink::get(const std::string& key) const
{
    auto it = mQuery.find(key);
    return it != mQuery.end() ? it->second : std::string();
}

bool AppLink::isSafeFileReference(const std::string& value)
{
    if (value.empty() || value.size() > 1024 || value.find("//") != std::string::npos || value.front() == '/')
        return false;
    for (unsigned char c : value) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-' && c != '~' && c != '/') return false;
    }
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find('/', start);
        if (end == std::string::npos) end = value.size();
        const std::string part = value.substr(start, end - start);
        // The leading-dot test refuses "." and ".." along with hidden names: a/../b fails at its
        // second part.
        if (part.empty() || part.front() == '.') return false;
        start = end + 1;
    }
    const std::string name = value.substr(value.rfind('/') == std::string::npos ? 0 : value.rfind('/') + 1);
    // The loop ends before it would see the empty part after a trailing slash, as in "a/", so that
    // slash is tested here.
    return Plonko::SafePath::isPlainFileName(name) && value.back() != '/';
}
