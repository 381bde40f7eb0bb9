#pragma once

#include <functional>
#include <vector>

struct sqlite3;

namespace Plonko {

// Makes the progress database writes of one event (a finish: times played,
// best time, achievement) land together or not at all:
//
//     ProgressTransaction finish(GameSettings::Database);
//     GameSettings::incLevelFieldInt(...);
//     GameSettings::updateLevelFieldWithLowerNumber(...);
//     if (!finish.commit()) ...        // nothing of it was kept
//
// The outermost one begins as a write (BEGIN IMMEDIATE), so that it waits for
// another program's lock as a lone statement does: a transaction that has
// read cannot wait for the write lock, SQLite refuses it at once. One begun
// inside another is a savepoint of it. Any statement on the connection that
// fails while it is open fails it (SQLStatement reports each one here):
// writes after that are refused unrun, and its commit undoes all of it. A
// commit the database refuses (another program reading it, a full disk)
// undoes the whole transaction, so the connection is never left inside one.
// A failure the database's file is the cause of (a lock, a full disk, a
// read-only file, an I/O error) is told to the player through
// GameSettings::progressNotSaved. Rolled back when it goes without a commit.
// Main thread only, like the connection.
class ProgressTransaction {
public:
    explicit ProgressTransaction(sqlite3* db);
    ~ProgressTransaction();

    ProgressTransaction(const ProgressTransaction&) = delete;
    ProgressTransaction& operator=(const ProgressTransaction&) = delete;

    // Begun and not ended yet; false with no database, or when the begin
    // itself was refused.
    bool isOpen() const { return mOpen; }
    // True once anything of it failed: only a rollback is left.
    bool failed() const { return mResult != 0; }
    // SQLite's result code of the first failure; 0 while nothing failed.
    int result() const { return mResult; }
    // Keeps the writes; false (and every write undone) when that failed or
    // anything inside failed.
    bool commit();
    // Undoes the writes now.
    void rollback();

    // What runs statements on a connection reports here. Whether a write on
    // db is to be refused unrun: the innermost transaction open on it failed.
    static bool refusesWrites(sqlite3* db);
    // A statement on db ran to its end with SQLite's result code (SQLITE_DONE
    // when it completed); writes: it was no read-only statement; autocommit:
    // the connection was in no transaction when it began. A failure fails the
    // innermost transaction open on db; one outside any that left the
    // connection inside a transaction is rolled back; a refused write outside
    // any is told.
    static void statementEnded(sqlite3* db, int result, bool writes, bool autocommit);
    // A statement that could not be prepared: only a file that could not be
    // read (locked, damaged) fails the transaction; a statement's own fault
    // (a missing table) is its caller's to judge.
    static void preparationFailed(sqlite3* db, int result);
    // Runs undo should the writes made so far in the innermost transaction
    // open on db be undone after all; nothing when none is open (the writes
    // landed already).
    static void whenUndone(sqlite3* db, std::function<void()> undo);

private:
    void _fail(int result);
    // The innermost transaction begun on db and not ended yet, or null.
    static ProgressTransaction* _innermostOn(sqlite3* db);
    // Every transaction still open on db (the whole of its SQLite transaction went).
    static void _failAllOn(sqlite3* db, int result);

    sqlite3* mDatabase;
    // The one begun before it (on any connection), still alive.
    ProgressTransaction* mEnclosing;
    bool mOutermost = false; // BEGIN IMMEDIATE, not a savepoint
    bool mOpen = false;
    bool mEnded = false;
    int mResult = 0;
    int mSystemError = 0; // errno of the first failure
    std::vector<std::function<void()>> mUndos;

    static ProgressTransaction* sInnermost;
};

} // namespace Plonko
