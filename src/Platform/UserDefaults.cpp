#include "Platform/UserDefaults.h"

#include <fstream>
#include <sstream>

#include <plist/plist.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/Log.h"

namespace Platform {

namespace {
constexpr std::size_t kMaxFileSize = 1024u * 1024u;
}

UserDefaults::UserDefaults(std::string path) : mPath(std::move(path)) {}

std::map<std::string, UserDefaults::Value> UserDefaults::settingsDefaults()
{
    return {{"force_fresh_load", false},
            {"push_new_content", true},
            {"push_friend_race", true},
            {"push_friend_request", true}};
}

bool UserDefaults::load()
{
    std::ifstream in(mPath, std::ios::binary);
    if (!in.is_open()) return true;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    if (bytes.size() > kMaxFileSize) {
        Orvane::Log::warningf("the user defaults %s are too large; ignored", mPath.c_str());
        return false;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        if (root != nullptr) plist_free(root);
        Orvane::Log::warningf("the user defaults %s cannot be read; ignored", mPath.c_str());
        return false;
    }
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(root, it, &key, &node);
        if (key == nullptr) break;
        if (plist_get_node_type(node) == PLIST_BOOLEAN) {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            mValues[key] = b != 0;
        } else if (plist_get_node_type(node) == PLIST_STRING) {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            mValues[key] = std::string(s != nullptr ? s : "");
            free(s);
        }
        free(key);
    }
    free(it);
    plist_free(root);
    return true;
}

bool UserDefaults::synchronize() const
{
    plist_t root = plist_new_dict();
    for (const auto& [key, value] : mValues) {
        if (const bool* b = std::get_if<bool>(&value)) plist_dict_set_item(root, key.c_str(), plist_new_bool(*b));
        else plist_dict_set_item(root, key.c_str(), plist_new_string(std::get<std::string>(value).c_str()));
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (xml == nullptr) return false;
    bool ok = false;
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
