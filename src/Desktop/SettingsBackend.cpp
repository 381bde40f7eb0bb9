/*
 * Switches GSettings to its in-memory backend when no session bus can be reached, through an
 * environment variable of this process. The probe finds an address, then opens a real connection
 * to it, because an address alone does not show that a bus is listening.
 */
#include "Desktop/SettingsBackend.h"

#include <cstdlib>
#include <string>

#include <gio/gio.h>

void SettingsBackend::choose()
{
    if (std::getenv("GSETTINGS_BACKEND") != nullptr) return;
    if (!_sessionBusAnswers()) setenv("GSETTINGS_BACKEND", "memory", 1);
}

bool SettingsBackend::_sessionBusAnswers()
{
    // The session's bus as GLib finds it, short of launching one.
    std::string address;
    if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        address = given;
    } else {
        gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
        if (g_file_test(socket, G_FILE_TEST_EXISTS)) {
            // A D-Bus address reserves some characters, such as the comma, so the path is escaped.
            gchar* escaped = g_dbus_address_escape_value(socket);
            address = std::string("unix:path=") + escaped;
            g_free(escaped);
        }
        g_free(socket);
    }
    if (address.empty()) return false;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // Connecting includes the bus's own greeting, so success means that it replied.
    if (bus == nullptr) return false;
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return true;
}
