/*
 * Reads and writes a key-value store as an XML property list through libplist, and answers lookups
 * from two maps. load merges the file's booleans and texts into mValues, while registerDefaults
 * fills mDefaults, which _find consults only when mValues has no entry. synchronize writes mValues
 * alone, so a registered default does not reach the file unless it is also set. load records in
 * mLeftAsItIs whether the file is off limits and synchronize obeys it, so load has to come before
 * the first synchronize for that protection to hold.
 */
#include "Platform/UserDefaults.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include <plist/plist.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace Platform {

namespace {
// 1 MiB, the limit handed to readWholeFile; a size within it also fits the uint32_t that
// plist_from_memory takes.
constexpr std::size_t kMaxFileSize = 1024u * 1024u;
}

UserDefaults::UserDefaults(std::string path) : mPath(std::move(path)) {}

std::map<std::string, UserDefaults::Value> UserDefaults::settingsDefaults()
{
    // Only builds the table: the values answer lookups once the caller hands them to
    // registerDefaults.
    return {{"force_fresh_load", false},
            {"push_new_content", true},
            {"push_friend_race", true},
            {"push_friend_request", true}};
}

bool UserDefaults::load()
{
    // Another user's file (a backup restored by root), or one made
    // read-only: read when it can be, never moved aside nor written over.
    mLeftAsItIs = Orvane::FileHelper::refusedToThisUser(mPath);
    if (mLeftAsItIs != 0) {
        Orvane::Log::warningf("the user defaults {%s} cannot be read or written (%s): they are left as they are, "
                              "and not saved this run",
                              mPath.c_str(), std::strerror(mLeftAsItIs));
    }
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(mPath, bytes, kMaxFileSize)) {
        // No file is an ordinary first start, and a refused one was logged above: both count as
        // success with nothing read. Only a file that is there and may be touched goes on to be
        // moved aside.
        if (!Orvane::FileHelper::fileExists(mPath) || mLeftAsItIs != 0) return true;
        const std::string kept = Orvane::FileHelper::moveAside(mPath);
        Orvane::Log::warningf("the user defaults %s are too large or not a file; ignored and kept as {%s}",
                              mPath.c_str(), kept.c_str());
        return false;
    }
    // The store is the XML list this class writes. A binary list is not
    // ours, and its keys may hold a NUL that libplist's readers abort on.
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    plist_t root = nullptr;
    if (start != std::string::npos && bytes[start] == '<')
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    // Entries gather here and reach mValues only once the whole list has proved good, so a bad
    // text halfway through leaves the store as it was.
    std::map<std::string, Value> values;
    bool good = root != nullptr && plist_get_node_type(root) == PLIST_DICT;
    if (good) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(root, &it);
        for (;;) {
            // libplist allocates the key for the caller, who frees it on each round; the node
            // still belongs to root. A null key marks the end.
            char* key = nullptr;
            plist_t node = nullptr;
            plist_dict_next_item(root, it, &key, &node);
            if (key == nullptr) break;
            // A node of another type is skipped without spoiling the list, but it is not kept
            // either: the next synchronize writes the file without it.
            if (plist_get_node_type(node) == PLIST_BOOLEAN) {
                uint8_t b = 0;
                plist_get_bool_val(node, &b);
                values[key] = b != 0;
            } else if (plist_get_node_type(node) == PLIST_STRING) {
                // Read with its length: a text holding a NUL is refused here
                // rather than tripping the library's own check.
                uint64_t length = 0;
                const char* s = plist_get_string_ptr(node, &length);
                if (s == nullptr || std::memchr(s, '\0', static_cast<std::size_t>(length)) != nullptr) good = false;
                else values[key] = std::string(s, static_cast<std::size_t>(length));
            }
            free(key);
        }
        free(it);
    }
    if (root != nullptr) plist_free(root);
    if (!good && mLeftAsItIs != 0) {
        Orvane::Log::warningf("the user defaults %s cannot be read; ignored", mPath.c_str());
        return false;
    }
    if (!good) {
        const std::string kept = Orvane::FileHelper::moveAside(mPath);
        Orvane::Log::warningf("the user defaults %s cannot be read; ignored and kept as {%s}", mPath.c_str(),
                              kept.c_str());
        return false;
    }
    // Merges instead of replacing: a key from the file overrides the one in memory, and a key set
    // only in memory stays.
    for (auto& [key, value] : values) mValues[key] = std::move(value);
    return true;
}

bool UserDefaults::synchronize() const
{
    if (mLeftAsItIs != 0) {
        Orvane::Log::infof("the user defaults {%s} are left as they are: not saved", mPath.c_str());
        return false;
    }
    plist_t root = plist_new_dict();
    for (const auto& [key, value] : mValues) {
        // The dictionary takes over each new node, so the one plist_free below releases them all.
        if (const bool* b = std::get_if<bool>(&value)) plist_dict_set_item(root, key.c_str(), plist_new_bool(*b));
        else plist_dict_set_item(root, key.c_str(), plist_new_string(std::get<std::string>(value).c_str()));
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (xml == nullptr) return false;
    bool ok = false;
    // A throw while writing ends in the catch, so the XML buffer is still freed below and the
    // caller gets false.
    try {
        Orvane::BinaryOutputFile file(mPath);
        file.stream().write(xml, static_cast<std::streamsize>(length));
        file.commit();
        ok = true;
    } catch (const std::exception& e) {
        Orvane::Log::errorf("cannot write the user defaults: %s", e.what());
    }
    plist_to_xml_free(xml);
    return ok;
}

void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults)
{
    for (const auto& [key, value] : defaults) mDefaults[key] = value;
}

const UserDefaults::Value* UserDefaults::_find(const std::string& key) const
{
    auto it = mValues.find(key);
    if (it != mValues.end()) return &it->second;
    auto d = mDefaults.find(key);
    return d != mDefaults.end() ? &d->second : nullptr;
}

bool UserDefaults::getBool(const std::string& key) const
{
    const Value* v = _find(key);
    // A set value hides the default even when its type is wrong: with push_new_content stored as a
    // text, this reads false although the registered default is true.
    const bool* b = v != nullptr ? std::get_if<bool>(v) : nullptr;
    return b != nullptr && *b;
}

std::string UserDefaults::getString(const std::string& key) const
{
    const Value* v = _find(key);
    const std::string* s = v != nullptr ? std::get_if<std::string>(v) : nullptr;
    return s != nullptr ? *s : std::string();
}

} // namespace Platform
