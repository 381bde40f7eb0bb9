#pragma once

namespace Plonko {

// SQLite's own file layer ("unix") refuses a database whose path is longer
// than 512 bytes, with its journal name: a player's folder deep in the file
// system would open no progress at all. This layer is "unix" with room for
// any path the system takes (PATH_MAX): a path "unix" would refuse is handed
// to it as /proc/self/fd/<folder>/<name>, through a descriptor of the file's
// folder held for the rest of the run, so the file, its journal and its
// locks are the ones at the real path, beside each other, and another
// program sees them there. Shorter paths go to "unix" as they are.
// Connections of the game open with its name; ATTACH takes the connection's.
class LongPathVfs {
public:
    LongPathVfs() = delete;

    // The name to give sqlite3_open_v2; registered at the first call (as no
    // connection's default). Null when SQLite has no "unix" layer to wrap.
    static const char* name();
};

} // namespace Plonko
