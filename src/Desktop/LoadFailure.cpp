/*
 * Tells one kind of load error by domain and code, and prints load errors, null included.
 */
#include "Desktop/LoadFailure.h"

#include <cstdio>

#include <gio/gio.h>

bool LoadFailure::cutShortByEngine(const GError* error)
{
    // WebKit's own cancelled code has another domain, so a replaced load gives false, as null
    // does.
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

void LoadFailure::log(const char* what, const GError* error)
{
    // A null error prints as "(? 0): failed".
    std::fprintf(stderr, "plonko3-desktop: %s (%s %d): %s\n", what,
                 error != nullptr ? g_quark_to_string(error->domain) : "?", error != nullptr ? error->code : 0,
                 error != nullptr ? error->message : "failed");
}
