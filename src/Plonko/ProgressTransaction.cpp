#include "Plonko/ProgressTransaction.h"

#include <string>

#include <sqlite3.h>

#include "Orvane/IO/Log.h"
#include "Plonko/GameSettings.h"

namespace Plonko {

ProgressTransaction* ProgressTransaction::sInnermost = nullptr;

namespace {

const char* const kProgressSavepoint = "plonko_progress";

int runTransactionStatement(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        Orvane::Log::errorf("Database error: %s (in %s)", error != nullptr ? error : sqlite3_errstr(result),
                            sql.c_str());
    }
    sqlite3_free(error);
    return result;
}

// The database's file refused the statement (another program's lock, a full
// disk, a file or folder that cannot be written, an I/O error, damage), as
// opposed to a fault of the statement itself.
bool fileRefused(int result)
{
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL: return true;
    default: return false;
    }
}

bool statementSucceeded(int result)
{
    return result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW;
}

// A connection that must be in no transaction: one left open would take
// every later write of the run into it, never committed.
void leaveNoTransactionOpen(sqlite3* db)
{
    if (sqlite3_get_autocommit(db) != 0) return;
    runTransactionStatement(db, "ROLLBACK");
    if (sqlite3_get_autocommit(db) == 0) {
        Orvane::Log::errorf("the database {%s} is still inside a transaction after its rollback",
                            sqlite3_db_filename(db, "main"));
    }
}

} // namespace

ProgressTransaction::ProgressTransaction(sqlite3* db) : mDatabase(db), mEnclosing(sInnermost)
{
    if (db == nullptr) {
        sInnermost = this;
        return;
    }
    // Inside one that failed, nothing more is written.
    const ProgressTransaction* enclosing = _innermostOn(db);
    sInnermost = this;
    if (enclosing != nullptr && enclosing->failed()) {
        mResult = enclosing->mResult;
        mSystemError = enclosing->mSystemError;
        return;
    }
    mOutermost = sqlite3_get_autocommit(db) != 0;
    const int result = runTransactionStatement(db, mOutermost ? "BEGIN IMMEDIATE" : std::string("SAVEPOINT ") + kProgressSavepoint);
    mOpen = result == SQLITE_OK;
    if (!mOpen) _fail(result);
}

ProgressTransaction::~ProgressTransaction()
{
    rollback();
    // Unlinked wherever it stands: they usually go in the reverse order of their making.
    for (ProgressTransaction** link = &sInnermost; *link != nullptr; link = &(*link)->mEnclosing) {
        if (*link == this) {
            *link = mEnclosing;
            break;
        }
    }
}

void ProgressTransaction::_fail(int result)
{
    if (failed()) return;
    mResult = result != 0 ? result : SQLITE_ERROR;
    mSystemError = mDatabase != nullptr ? sqlite3_system_errno(mDatabase) : 0;
}

ProgressTransaction* ProgressTransaction::_innermostOn(sqlite3* db)
{
    for (ProgressTransaction* t = sInnermost; t != nullptr; t = t->mEnclosing) {
        if (t->mDatabase == db && !t->mEnded) return t;
    }
    return nullptr;
}

void ProgressTransaction::_failAllOn(sqlite3* db, int result)
{
    for (ProgressTransaction* t = sInnermost; t != nullptr; t = t->mEnclosing) {
        if (t->mDatabase != db || t->mEnded) continue;
        t->_fail(result);
        // SQLite ended it: there is nothing left to roll back.
        t->mOpen = false;
    }
}

bool ProgressTransaction::commit()
{
    if (mDatabase == nullptr || mEnded) return false;
    if (!mOpen || failed()) {
        rollback();
        return false;
    }
    const int result = runTransactionStatement(mDatabase, mOutermost ? std::string("COMMIT") : std::string("RELEASE ") + kProgressSavepoint);
    if (result != SQLITE_OK) {
        _fail(result);
        rollback();
        return false;
    }
    mOpen = false;
    mEnded = true;
    if (mOutermost) {
        GameSettings::progressWriteLanded(mDatabase);
    } else if (ProgressTransaction* enclosing = _innermostOn(mDatabase)) {
        // Its writes are the enclosing transaction's now, to be kept or undone with it.
        for (auto& undo : mUndos) enclosing->mUndos.push_back(std::move(undo));
    }
    mUndos.clear();
    return true;
}

void ProgressTransaction::rollback()
{
    if (mDatabase == nullptr || mEnded) return;
    mEnded = true;
    if (mOpen) {
        mOpen = false;
        if (mOutermost) {
            leaveNoTransactionOpen(mDatabase);
        } else if (sqlite3_get_autocommit(mDatabase) == 0) {
            runTransactionStatement(mDatabase, std::string("ROLLBACK TO ") + kProgressSavepoint);
            runTransactionStatement(mDatabase, std::string("RELEASE ") + kProgressSavepoint);
        }
    }
    // SQLite ends the whole transaction on some failures (a full disk, an
    // I/O error): the ones around this one went with it.
    if (sqlite3_get_autocommit(mDatabase) != 0) _failAllOn(mDatabase, failed() ? mResult : SQLITE_ABORT);
    std::vector<std::function<void()>> undos;
    undos.swap(mUndos);
    for (const auto& undo : undos) undo();
    if (fileRefused(mResult)) GameSettings::progressNotSaved(mDatabase, mResult, mSystemError);
}

bool ProgressTransaction::refusesWrites(sqlite3* db)
{
    const ProgressTransaction* t = db != nullptr ? _innermostOn(db) : nullptr;
    return t != nullptr && t->failed();
}

void ProgressTransaction::statementEnded(sqlite3* db, int result, bool writes, bool autocommit)
{
    if (db == nullptr) return;
    if (statementSucceeded(result)) {
        if (writes && autocommit && sqlite3_get_autocommit(db) != 0) GameSettings::progressWriteLanded(db);
        return;
    }
    const int systemError = sqlite3_system_errno(db);
    if (ProgressTransaction* t = _innermostOn(db)) {
        t->_fail(result);
        if (sqlite3_get_autocommit(db) != 0 && !autocommit) _failAllOn(db, result);
    }
    if (!autocommit) return;
    // A statement of its own, outside any transaction: it is all there is of it.
    leaveNoTransactionOpen(db);
    if (writes && fileRefused(result) && _innermostOn(db) == nullptr) {
        GameSettings::progressNotSaved(db, result, systemError);
    }
}

void ProgressTransaction::preparationFailed(sqlite3* db, int result)
{
    if (db == nullptr || !fileRefused(result)) return;
    if (ProgressTransaction* t = _innermostOn(db)) t->_fail(result);
}

void ProgressTransaction::whenUndone(sqlite3* db, std::function<void()> undo)
{
    ProgressTransaction* t = db != nullptr ? _innermostOn(db) : nullptr;
    if (t != nullptr && t->mOpen) t->mUndos.push_back(std::move(undo));
}

} // namespace Plonko
