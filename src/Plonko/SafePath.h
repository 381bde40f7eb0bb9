#pragma once

#include <string>

namespace Plonko {

// The rules for names that come from outside (zip entries, skin names, level
// names read back from files) before they become paths in the user store.
class SafePath {
public:
    // Letters, digits, '.', '_' and '-' only, not starting with a dot: never a
    // folder, a parent, a hidden file or anything a shell or path would read
    // specially.
    static bool isPlainFileName(const std::string& name);
    // Plain file names joined by single '/': relative, no "..", no empty part,
    // so the path stays inside the folder it is appended to.
    static bool isConfinedRelativePath(const std::string& path);
};

} // namespace Plonko
