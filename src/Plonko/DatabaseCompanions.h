#pragma once

#include <string>
#include <vector>

namespace Plonko {

// The files SQLite keeps beside a database file, at its name and a suffix:
// the rollback journal, the write-ahead log and the log's shared memory.
// SQLite takes whatever stands there for its own as it first reads the
// database: it rolls a journal back into it, reads a log's pages as the
// database's, and deletes or writes over what it cannot use. So each is
// judged before then, as SQLite's pager would read it (sqlite.org's file
// format, sections 3 and 4, and the pager's hot journal rules).
class DatabaseCompanions {
public:
    DatabaseCompanions() = delete;

    // "-journal", "-wal", "-shm".
    static const std::vector<std::string>& suffixes();

    // What stands at one companion's name (database + suffix).
    struct Verdict {
        // Not this database's (a link, a folder, a file that is not what
        // SQLite writes there, another copy's journal or log): what it is,
        // for the log. It is to be kept aside whole.
        std::string stranger;
        // The database's own, but SQLite could not use it now (the game may
        // not read it, a write cut short that cannot be rolled back): why,
        // naming the file. The database is to be left as it is.
        std::string refusal;
    };
    // Nothing set: nothing there, or SQLite's own file, which it may use.
    //
    // A journal is the database's own when SQLite's pager would take it as
    // one: empty, a header it zeroed (a committed journal it keeps, or one
    // cut short before its first sync: nothing to roll back), or a header
    // and pages as it writes them. Anything else there is a stranger, as is
    // a journal beside an empty database (SQLite deletes it unread), and one
    // that can be told to be another copy's: its pages of another size than
    // the database's, a journal that rolls back nothing yet would cut or grow
    // the database to another size, or one whose first page (which every
    // write journals as it commits) comes from a database written a number of
    // times the database was not written, or one time less. A journal of
    // another copy that holds no first page, or whose copy was written as
    // many times, cannot be told apart. A journal another program is writing
    // (it holds the database's write lock) is its own, whatever it holds. A
    // journal to roll back that the game may not write, beside a database or
    // in a folder it may not write, is refused.
    //
    // Anything at the write-ahead log's name is a stranger beside a database
    // that keeps none (one whose header says it uses a rollback journal, as
    // the game's always does, or an empty one), even a file the game may
    // not read.
    static Verdict judge(const std::string& database, const std::string& suffix);

    // Keeps aside whole (FileHelper::moveAside, logged) every stranger at
    // the companions' names of the database file (at the names SQLite itself
    // uses: beside the file a link to the database leads to). False, with
    // why, when one cannot be moved, or a companion is refused.
    static bool keepAsideStrangers(const std::string& database, std::string& why);
};

} // namespace Plonko
