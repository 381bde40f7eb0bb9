/*
 * Splits a link into scheme, host and path components and runs the command registered under the
 * host. handleCommandURL refuses a link without a scheme or with another one, then searches the
 * registries in order and runs one handler at most. The application registry is a single static
 * pointer shared between controllers; the other two are held per controller.
 */
#include "Vexo/Network/VexoURLCommandController.h"

#include "Vexo/Network/VexoAppSettings.h"

namespace {

// A static inside a function is built on first use, so setApplicationHandlers works even while
// other statics are being set up.
std::shared_ptr<VexoURLCommandHandlers>& applicationHandlers()
{
    static std::shared_ptr<VexoURLCommandHandlers> handlers;
    return handlers;
}

} // namespace

VexoURLCommandController::VexoURLCommandController()
{
    // The handler captures this, so it must not run after the controller is gone.
    mOwn.add("popup", [this](const std::string& url, const std::vector<std::string>& components) {
        return handleCommand_popup(url, components);
    });
}

void VexoURLCommandController::setApplicationHandlers(std::shared_ptr<VexoURLCommandHandlers> handlers)
{
    applicationHandlers() = std::move(handlers);
}

bool VexoURLCommandController::splitURL(const std::string& url, std::string& scheme, std::string& host,
                                        std::vector<std::string>& pathComponents)
{
    // Cleared first, so a refused link leaves the outputs empty rather than old.
    scheme.clear();
    host.clear();
    pathComponents.clear();
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    scheme = url.substr(0, colon);
    const std::size_t authorityStart = colon + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const auto at = authority.rfind('@');
    // What stands before the last '@' is user information: user@popup:80 becomes popup:80, and the
    // port cut below leaves popup.
    if (at != std::string::npos) authority.erase(0, at + 1);
    const auto port = authority.find(':');
    host = authority.substr(0, port);

    std::size_t pathEnd = url.find_first_of("?#", authorityEnd);
    if (pathEnd == std::string::npos) pathEnd = url.size();
    const std::string path = url.substr(authorityEnd, pathEnd - authorityEnd);
    if (!path.empty()) pathComponents.push_back("/");
    // Index 0 is the leading slash, already stored as its own component. Empty segments are
    // skipped: /a//b/ gives "/", "a" and "b".
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) pathComponents.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return true;
}

bool VexoURLCommandController::handleCommandURL(const std::string& url)
{
    std::string scheme;
    std::string host;
    std::vector<std::string> components;
    if (!splitURL(url, scheme, host, components) || scheme != VexoAppSettings::defaultURLScheme()) {
        return false;
    }
    // The delegate and the application registry may be null; the loop passes over those.
    const VexoURLCommandHandlers* const registries[] = {&mOwn, mDelegate.get(), applicationHandlers().get()};
    for (const VexoURLCommandHandlers* registry : registries) {
        const VexoURLCommandHandlers::Handler* handler = registry != nullptr ? registry->find(host) : nullptr;
        if (handler != nullptr) {
            // A copy: the command may change the registry it came from.
            const VexoURLCommandHandlers::Handler run = *handler;
            run(url, components);
            break;
        }
    }
    return false;
}

bool VexoURLCommandController::handleCommand_popup(const std::string& /*url*/,
                                                   const std::vector<std::string>& /*pathComponents*/)
{
    return true;
}
