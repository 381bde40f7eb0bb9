#pragma once

#include <map>
#include <string>

// A link of the game's own scheme, "plonko3://action?key=value&key=value":
// the action is the host in lower case; the query is read by URIQuery with
// the ASCII encoding.
class AppLink {
public:
    static constexpr const char* kScheme = "plonko3";

    // False for a link of another scheme or one that does not parse.
    bool parse(const std::string& url);

    const std::string& getScheme() const { return mScheme; }
    const std::string& getAction() const { return mAction; }
    const std::map<std::string, std::string>& getQuery() const { return mQuery; }
    // The value of a key; empty when absent.
    std::string get(const std::string& key) const;
    bool has(const std::string& key) const { return mQuery.count(key) != 0; }

    // A file named by a link: "host/path/name.ext", no scheme, no "..", no
    // empty or hidden parts, only letters, digits and "._-~"; its last part a
    // plain file name.
    static bool isSafeFileReference(const std::string& value);

private:
    std::string mScheme;
    std::string mAction;
    std::map<std::string, std::string> mQuery;
};
