// Links of the client's own scheme and the registry of commands.
#include <memory>

#include <gtest/gtest.h>

#include "Vexo/Network/VexoURLCommandController.h"

namespace URLCommandTests {

TEST(URLCommands, TheHostPicksTheFirstRegistryThatHasTheCommand)
{
    std::vector<std::string> ran;
    auto record = [&ran](const std::string& who) {
        return [&ran, who](const std::string&, const std::vector<std::string>& components) {
            std::string text = who;
            for (const std::string& c : components) text += " " + c;
            ran.push_back(text);
            return true;
        };
    };
    auto delegate = std::make_shared<VexoURLCommandHandlers>();
    delegate->add("popup", record("delegate popup"));
    delegate->add("refresh", record("delegate refresh"));
    auto application = std::make_shared<VexoURLCommandHandlers>();
    application->add("refresh", record("application refresh"));
    application->add("open", record("application open"));
    VexoURLCommandController::setApplicationHandlers(application);

    VexoURLCommandController controller;
    controller.setDelegate(delegate);
    struct Case {
        const char* url;
        const char* ran; // nullptr: nothing
    };
    const Case cases[] = {
        {"vexocmd://popup/a/b", nullptr}, // the controller's own popup, which records nothing
        {"vexocmd://refresh/x?y=1#z", "delegate refresh / x"},
        {"vexocmd://open", "application open"},
        {"vexocmd://user@open:99//p//q/", "application open / p q"},
        {"VEXOCMD://refresh", nullptr},
        {"Vexocmd://open", nullptr},
        {"vexocmd://REFRESH", nullptr},
        {"vexocmd://unknown/a", nullptr},
        {"http://refresh/", nullptr},
        {"vexocmd:refresh", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        ran.clear();
        EXPECT_FALSE(controller.handleCommandURL(c.url)) << c.url;
        if (c.ran == nullptr) {
            EXPECT_TRUE(ran.empty()) << c.url << ": " << (ran.empty() ? "" : ran[0]);
        } else {
            EXPECT_EQ(ran, std::vector<std::string>{c.ran}) << c.url;
        }
    }
    EXPECT_TRUE(controller.handleCommand_popup("vexocmd://popup/a/b", {"/", "a", "b"}));

    // Without a delegate, the application's command of the same name runs.
    controller.setDelegate(nullptr);
    ran.clear();
    controller.handleCommandURL("vexocmd://refresh");
    EXPECT_EQ(ran, std::vector<std::string>{"application refresh"});
    VexoURLCommandController::setApplicationHandlers(nullptr);
}

} // namespace URLCommandTests
