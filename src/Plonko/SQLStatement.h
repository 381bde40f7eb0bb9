#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Plonko {

// The one way the game talks SQL: a prepared statement whose values are bound
// (sqlite3_bind_*), never pasted into its text. Statement texts are joined
// only from fixed pieces and the column and table names of QuivoConstant;
// every value, such as a level or pack name, is a "?" bound in order.
//
//     SQLStatement st(db, "SELECT BestTime FROM LevelInfo WHERE Filename = ?", level);
//     if (!st.isPrepared()) st.printError();
//     while (st.nextRow()) ... st.columnInt(0) ...
//
// Finalised when it goes. Main thread only, like the connection it runs on.
class SQLStatement {
public:
    SQLStatement(sqlite3* db, const std::string& sql);
    // Prepares and binds the values to the placeholders 1, 2, ... in order.
    template <class... Values>
    SQLStatement(sqlite3* db, const std::string& sql, const Values&... values) : SQLStatement(db, sql)
    {
        int index = 1;
        (bind(index++, values), ...);
    }
    ~SQLStatement();

    SQLStatement(const SQLStatement&) = delete;
    SQLStatement& operator=(const SQLStatement&) = delete;

    bool isPrepared() const { return mStatement != nullptr; }
    // The connection's message for the last failure.
    std::string getErrorMessage() const;
    // Logs "Database error: <that message>" as an error.
    void printError() const;

    // A failed bind makes every later step fail.
    void bind(int index, int value);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, const std::string& value);
    void bind(int index, const char* value);
    // Text values bound in order from the given index on.
    void bindAll(int firstIndex, const std::vector<std::string>& values);

    // A step that fails is not logged: for a statement whose failure the
    // caller looks for and tells itself (a seek into a damaged table).
    void quiet() { mQuiet = true; }

    // Steps once: true when a row is ready to read. A step that fails (a
    // damaged page, a full disk, a refused write) is logged as a database
    // error and makes failed() true; it is never taken for the last row.
    // Every end of it is reported to ProgressTransaction: a failure fails
    // the transaction open on the connection, and one outside any leaves the
    // connection in none. A write inside a transaction that failed already
    // is not run (failed(), with SQLITE_ABORT).
    bool nextRow();
    // Steps to the end: true when the statement ran to completion.
    bool run();
    // True once a step failed, or when the statement did not prepare or bind:
    // the rows read so far are not all there are.
    bool failed() const { return mStatement == nullptr || mBindFailed || mStepFailed; }
    // SQLite's result code of the last step; 0 before the first.
    int getLastResult() const { return mLastResult; }
    // The rows an INSERT, UPDATE or DELETE changed once it ran to completion
    // (one whose WHERE matched nothing ran, and changed 0); 0 before.
    int changedRows() const { return mChangedRows; }

    int columnCount() const;
    bool columnIsNull(int column) const;
    int columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // Empty for NULL.
    std::string columnText(int column) const;

private:
    // Before the first step: false when the statement is not to run.
    bool _mayStep();
    void _noteStepResult();

    sqlite3* mDatabase;
    sqlite3_stmt* mStatement = nullptr;
    bool mBindFailed = false;
    bool mDone = false;
    bool mStepFailed = false;
    bool mStarted = false;
    bool mQuiet = false;
    bool mWrites = false;            // not a read-only statement
    bool mBeganInAutocommit = false; // the connection was in no transaction at the first step
    int mLastResult = 0; // of the last step
    int mChangedRows = 0;
};

} // namespace Plonko
