#include "Plonko/ProgressTransaction.h"

#include <sqlite3.h>

#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

bool execute(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        Orvane::Log::errorf("Database error: %s (in %s)", error != nullptr ? error : sqlite3_errstr(result), sql);
    }
    sqlite3_free(error);
    return result == SQLITE_OK;
}

} // namespace

ProgressTransaction::ProgressTransaction(sqlite3* db) : mDatabase(db)
{
    mOpen = db != nullptr && execute(db, "SAVEPOINT plonko_progress");
}

ProgressTransaction::~ProgressTransaction()
{
    rollback();
}

bool ProgressTransaction::commit()
{
    if (!mOpen) return false;
    if (execute(mDatabase, "RELEASE plonko_progress")) {
        mOpen = false;
        return true;
    }
    rollback();
    return false;
}

void ProgressTransaction::rollback()
{
    if (!mOpen) return;
    mOpen = false;
    execute(mDatabase, "ROLLBACK TO plonko_progress");
    execute(mDatabase, "RELEASE plonko_progress");
}

} // namespace Plonko
