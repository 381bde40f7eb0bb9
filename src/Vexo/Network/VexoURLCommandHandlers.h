#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// A registry of named link commands: a command's name is a link's host, its
// handler takes the link and the link's path components ("/" first, then
// each segment). The controller, its delegate and the application each hold one.
class VexoURLCommandHandlers {
public:
    using Handler = std::function<bool(const std::string& url, const std::vector<std::string>& pathComponents)>;

    void add(const std::string& name, Handler handler) { mHandlers[name] = std::move(handler); }
    void remove(const std::string& name) { mHandlers.erase(name); }
    const Handler* find(const std::string& name) const
    {
        const auto it = mHandlers.find(name);
        return it != mHandlers.end() ? &it->second : nullptr;
    }

private:
    std::map<std::string, Handler> mHandlers;
};
