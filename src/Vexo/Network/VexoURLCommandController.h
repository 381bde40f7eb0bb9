#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vexo/Network/VexoURLCommandHandlers.h"

// Runs links of the client's own scheme (exactly "vexocmd"): the link's host
// names a command, looked up first among the controller's own commands (the
// built-in "popup"), then the delegate's, then the application's; the first
// found runs. Nothing in the game hands it links; it is part of the client.
class VexoURLCommandController {
public:
    VexoURLCommandController();

    // False in every case: what a command returns is not used.
    bool handleCommandURL(const std::string& url);
    // The built-in command: takes the path components and does nothing else.
    bool handleCommand_popup(const std::string& url, const std::vector<std::string>& pathComponents);

    void setDelegate(std::shared_ptr<VexoURLCommandHandlers> delegate) { mDelegate = std::move(delegate); }
    const std::shared_ptr<VexoURLCommandHandlers>& delegate() const { return mDelegate; }
    // The application's commands, shared by every controller (none by default).
    static void setApplicationHandlers(std::shared_ptr<VexoURLCommandHandlers> handlers);

    // A link's parts: scheme, host (without user or port) and path
    // components; false when it has no "scheme://".
    static bool splitURL(const std::string& url, std::string& scheme, std::string& host,
                         std::vector<std::string>& pathComponents);

private:
    VexoURLCommandHandlers mOwn;
    std::shared_ptr<VexoURLCommandHandlers> mDelegate;
};
