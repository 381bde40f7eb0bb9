/*
 * Carries one SQLite statement from preparing through binding and stepping to reading its columns.
 * Binding comes before the first step, and a bind that fails is only remembered, so that _mayStep
 * refuses to run the statement later. nextRow and run share mDone and mLastResult, so run can
 * finish what nextRow began. Once a step returns no row, _noteStepResult keeps the outcome and
 * hands it to ProgressTransaction, which _mayStep asks before a write begins.
 */
#include "Plonko/SQLStatement.h"

#include <sqlite3.h>

#include "Orvane/IO/Log.h"
#include "Plonko/ProgressTransaction.h"

namespace Plonko {

SQLStatement::SQLStatement(sqlite3* db, const std::string& sql) : mDatabase(db)
{
    if (db == nullptr) return;
    // Only the first statement of the text is prepared. A text of blanks or a comment alone gives
    // SQLITE_OK with a null statement, which then counts as not prepared.
    const int result = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &mStatement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(mStatement);
        mStatement = nullptr;
        ProgressTransaction::preparationFailed(db, result);
    }
}

SQLStatement::~SQLStatement()
{
    sqlite3_finalize(mStatement);
}

std::string SQLStatement::getErrorMessage() const
{
    if (mDatabase == nullptr) return "no database is open";
    return sqlite3_errmsg(mDatabase);
}

void SQLStatement::printError() const
{
    Orvane::Log::errorf("Database error: %s", getErrorMessage().c_str());
}

void SQLStatement::bind(int index, int value)
{
    if (mStatement == nullptr || sqlite3_bind_int(mStatement, index, value) != SQLITE_OK) mBindFailed = true;
}

void SQLStatement::bind(int index, std::int64_t value)
{
    if (mStatement == nullptr || sqlite3_bind_int64(mStatement, index, value) != SQLITE_OK) mBindFailed = true;
}

void SQLStatement::bind(int index, double value)
{
    if (mStatement == nullptr || sqlite3_bind_double(mStatement, index, value) != SQLITE_OK) mBindFailed = true;
}

void SQLStatement::bind(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before the first step, as
    // the temporary of the const char* overload does.
    if (mStatement == nullptr ||
        sqlite3_bind_text(mStatement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK) {
        mBindFailed = true;
    }
}

void SQLStatement::bind(int index, const char* value)
{
    // A null pointer is bound as empty text, not as SQL NULL.
    bind(index, std::string(value != nullptr ? value : ""));
}

void SQLStatement::bindAll(int firstIndex, const std::vector<std::string>& values)
{
    for (const std::string& value : values) bind(firstIndex++, value);
}

bool SQLStatement::_mayStep()
{
    // A finished statement must stop here: another sqlite3_step would reset it and run it again
    // from the start.
    if (mStatement == nullptr || mBindFailed || mDone) return false;
    if (mStarted) return true;
    mStarted = true;
    mWrites = sqlite3_stmt_readonly(mStatement) == 0;
    // Read before the step, because BEGIN or COMMIT changes this very state. A plain ROLLBACK
    // counts as read-only, so it still gets through in a failed transaction.
    mBeganInAutocommit = sqlite3_get_autocommit(mDatabase) != 0;
    if (!mWrites || !ProgressTransaction::refusesWrites(mDatabase)) return true;
    // Its transaction failed already: a write now would land without the
    // ones before it, or be undone with them.
    mDone = true;
    // Set by hand, since no step runs to set it: failed() is then true, and a later run() returns
    // false from mLastResult.
    mStepFailed = true;
    mLastResult = SQLITE_ABORT;
    Orvane::Log::errorf("Database error: not written, an earlier statement of its transaction failed (in %s)",
                        sqlite3_sql(mStatement));
    return false;
}

bool SQLStatement::nextRow()
{
    if (!_mayStep()) return false;
    mLastResult = sqlite3_step(mStatement);
    if (mLastResult == SQLITE_ROW) return true;
    mDone = true;
    _noteStepResult();
    return false;
}

void SQLStatement::_noteStepResult()
{
    // Read at once: the connection's count is that of its latest write.
    if (mLastResult == SQLITE_DONE && mWrites) mChangedRows = sqlite3_changes(mDatabase);
    if (mLastResult != SQLITE_DONE && mLastResult != SQLITE_ROW) {
        mStepFailed = true;
        if (!mQuiet)
            Orvane::Log::errorf("Database error: %s (in %s)", sqlite3_errmsg(mDatabase), sqlite3_sql(mStatement));
    }
    ProgressTransaction::statementEnded(mDatabase, mLastResult, mWrites, mBeganInAutocommit);
}

bool SQLStatement::run()
{
    if (mStatement == nullptr || mBindFailed) return false;
    // After nextRow has met the end, nothing is stepped again and the stored result answers. If it
    // gave two rows of five, the loop below passes over the other three.
    if (!mDone && !_mayStep()) return false;
    while (!mDone) {
        mLastResult = sqlite3_step(mStatement);
        if (mLastResult != SQLITE_ROW) {
            mDone = true;
            _noteStepResult();
        }
    }
    return mLastResult == SQLITE_DONE;
}

int SQLStatement::columnCount() const
{
    return mStatement == nullptr ? 0 : sqlite3_column_count(mStatement);
}

bool SQLStatement::columnIsNull(int column) const
{
    return mStatement == nullptr || sqlite3_column_type(mStatement, column) == SQLITE_NULL;
}

int SQLStatement::columnInt(int column) const
{
    return mStatement == nullptr ? 0 : sqlite3_column_int(mStatement, column);
}

std::int64_t SQLStatement::columnInt64(int column) const
{
    return mStatement == nullptr ? 0 : sqlite3_column_int64(mStatement, column);
}

double SQLStatement::columnDouble(int column) const
{
    return mStatement == nullptr ? 0.0 : sqlite3_column_double(mStatement, column);
}

std::string SQLStatement::columnText(int column) const
{
    if (mStatement == nullptr) return std::string();
    const unsigned char* text = sqlite3_column_text(mStatement, column);
    if (text == nullptr) return std::string();
    // The size is asked for after sqlite3_column_text, whose conversion to UTF-8 can change it.
    // Giving it explicitly keeps text with zero bytes inside whole.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column)));
}

} // namespace Plonko
