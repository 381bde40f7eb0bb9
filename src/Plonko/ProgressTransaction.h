#pragma once

struct sqlite3;

namespace Plonko {

// Makes the progress database writes of one event (a finish: times played,
// best time, achievement) land together or not at all:
//
//     ProgressTransaction finish(GameSettings::Database);
//     bool ok = GameSettings::incLevelFieldInt(...) > 0;
//     ok = GameSettings::updateLevelFieldWithLowerNumber(...) && ok;
//     if (ok) ok = finish.commit();     // otherwise every write is undone
//
// Nests inside other transactions (a savepoint). Rolled back when it goes
// without a commit. Main thread only, like the connection.
class ProgressTransaction {
public:
    explicit ProgressTransaction(sqlite3* db);
    ~ProgressTransaction();

    ProgressTransaction(const ProgressTransaction&) = delete;
    ProgressTransaction& operator=(const ProgressTransaction&) = delete;

    // False when no transaction could be begun (no database).
    bool isOpen() const { return mOpen; }
    // Keeps the writes; false (and every write undone) when that failed.
    bool commit();
    // Undoes the writes now.
    void rollback();

private:
    sqlite3* mDatabase;
    bool mOpen = false;
};

} // namespace Plonko
