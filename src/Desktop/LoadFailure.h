#pragma once

#include <glib.h>

// How the helper reads a failed load of the web engine's.
class LoadFailure {
public:
    // A cancellation that neither the game nor the helper asked for: the
    // connection the engine opened ahead of the page, which the page's
    // request took over, gave up (ten seconds without the server's answer,
    // on a heavily loaded machine). The page is worth asking for once more.
    static bool cutShortByEngine(const GError* error);
    // "plonko3-desktop: <what> (<domain> <code>): <message>" on the standard error.
    static void log(const char* what, const GError* error);
};
