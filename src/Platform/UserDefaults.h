#pragma once

#include <map>
#include <string>
#include <variant>

namespace Platform {

// The per-application key-value store, kept as an XML property list. Values
// are booleans or texts; registered defaults answer for keys never set. A
// missing boolean reads as false, a missing text as "".
class UserDefaults {
public:
    using Value = std::variant<bool, std::string>;

    explicit UserDefaults(std::string path);

    // Reads the file; a missing file is an empty store, a broken one (not
    // the XML list written here, or a text holding a NUL) is logged, moved
    // aside and ignored (false), so the next write starts afresh. A file
    // this user may not read or write (FileHelper::refusedToThisUser) is
    // read when it can be, and left as it is for the run: never moved aside
    // nor written.
    bool load();
    // Writes the set values atomically; false when that failed, or when the
    // file is left as it is this run.
    bool synchronize() const;

    void registerDefaults(const std::map<std::string, Value>& defaults);
    bool getBool(const std::string& key) const;
    std::string getString(const std::string& key) const;
    void setBool(const std::string& key, bool value) { mValues[key] = value; }
    void setString(const std::string& key, const std::string& value) { mValues[key] = value; }

    const std::string& getPath() const { return mPath; }

    // The registered defaults of the game's own settings list.
    static std::map<std::string, Value> settingsDefaults();

private:
    const Value* _find(const std::string& key) const;

    std::string mPath;
    // The errno of the refusal that leaves the file as it is this run; 0 for none.
    int mLeftAsItIs = 0;
    std::map<std::string, Value> mValues;
    std::map<std::string, Value> mDefaults;
};

} // namespace Platform
