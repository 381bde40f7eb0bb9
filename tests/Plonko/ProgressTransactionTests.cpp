// Transactions on a database another connection holds: the one under test
// runs ProgressTransaction and SQLStatement; a second connection of the test's
// own takes the other program's locks and reads back what landed.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Plonko/ProgressTransaction.h"
#include "Plonko/SQLStatement.h"
#include "support/TempFolder.h"

namespace ProgressTransactionTests {

using Plonko::ProgressTransaction;
using Plonko::SQLStatement;

namespace {

class ProgressTransactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPath = mFolder.file("progress.db");
        ASSERT_EQ(sqlite3_open(mPath.c_str(), &mDatabase), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(mPath.c_str(), &mOther), SQLITE_OK);
        exec(mOther, "CREATE TABLE Records (Name TEXT PRIMARY KEY, Count INTEGER NOT NULL);"
                     "INSERT INTO Records VALUES ('a', 0), ('b', 0)");
    }
    void TearDown() override
    {
        sqlite3_close(mDatabase);
        sqlite3_close(mOther);
    }

    static int exec(sqlite3* db, const std::string& sql)
    {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The counts as the other connection reads them: "a b".
    std::string counts()
    {
        std::string out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(mOther, "SELECT Count FROM Records ORDER BY Name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) out += (out.empty() ? "" : " ") + std::to_string(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    bool add(const char* name)
    {
        SQLStatement st(mDatabase, "UPDATE Records SET Count = Count + 1 WHERE Name = ?", name);
        return st.run();
    }
    bool autocommit() const { return sqlite3_get_autocommit(mDatabase) != 0; }
    bool journalLeft() const { return std::filesystem::exists(mPath + "-journal"); }

    TestSupport::TempFolder mFolder;
    std::string mPath;
    sqlite3* mDatabase = nullptr;
    sqlite3* mOther = nullptr; // the other program's connection
};

// Whatever refused a transaction, none of its writes stays, the connection is
// in no transaction afterwards and the next write lands once the other
// program has gone; a write after the failure, the other gone meanwhile,
// does not land on its own.
TEST_F(ProgressTransactions, ARefusedTransactionIsUndoneWholeAndTheNextWriteLands)
{
    struct Case {
        const char* what;
        const char* otherBegins; // the other program's hold, from before the transaction
        bool otherLetsGo;        // before the transaction's last write
        bool firstWriteRuns;
        bool lastWriteRuns; // nothing failed before it
    };
    const Case cases[] = {
        {"its commit refused: the other program reads", "BEGIN; SELECT COUNT(*) FROM Records", false, true, true},
        {"its begin refused: the other program writes, then lets go", "BEGIN IMMEDIATE", true, false, false},
        {"its begin refused: the other program has it all", "BEGIN EXCLUSIVE", false, false, false},
        {"a statement of it fails", nullptr, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(counts(), "0 0");
        int undone = 0;
        {
            if (c.otherBegins != nullptr) {
                ASSERT_EQ(exec(mOther, c.otherBegins), SQLITE_OK);
            }
            ProgressTransaction transaction(mDatabase);
            EXPECT_EQ(add("a"), c.firstWriteRuns);
            ProgressTransaction::whenUndone(mDatabase, [&undone] { ++undone; });
            if (c.otherBegins == nullptr) {
                SQLStatement broken(mDatabase, "UPDATE Records SET Count = NULL WHERE Name = 'b'");
                EXPECT_FALSE(broken.run());
            }
            if (c.otherLetsGo) {
                ASSERT_EQ(exec(mOther, "ROLLBACK"), SQLITE_OK);
            }
            EXPECT_EQ(add("b"), c.lastWriteRuns) << "a write after a failure is run";
            EXPECT_FALSE(transaction.commit());
            EXPECT_TRUE(transaction.failed());
            EXPECT_TRUE(autocommit()) << "a transaction stays open";
            EXPECT_FALSE(journalLeft());
        }
        if (!autocommit()) exec(mDatabase, "ROLLBACK");
        exec(mOther, "ROLLBACK");
        EXPECT_EQ(counts(), "0 0") << "a part of the transaction landed";
        EXPECT_EQ(undone, c.firstWriteRuns ? 1 : 0) << "what was written is known to be undone";

        EXPECT_TRUE(add("a"));
        EXPECT_EQ(counts(), "1 0") << "the next write is kept";
        ASSERT_EQ(exec(mOther, "UPDATE Records SET Count = 0"), SQLITE_OK);
    }
}

// One inside another is a savepoint of it: undone alone, or kept with it.
TEST_F(ProgressTransactions, OneInsideAnotherIsUndoneAloneOrKeptWithIt)
{
    std::vector<std::string> undone;
    {
        ProgressTransaction outer(mDatabase);
        add("a");
        {
            ProgressTransaction inner(mDatabase);
            add("b");
            ProgressTransaction::whenUndone(mDatabase, [&undone] { undone.push_back("inner"); });
            inner.rollback();
        }
        {
            ProgressTransaction inner(mDatabase);
            add("b");
            ProgressTransaction::whenUndone(mDatabase, [&undone] { undone.push_back("kept inner"); });
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(undone, std::vector<std::string>{"inner"});
        EXPECT_EQ(counts(), "0 0") << "nothing is visible before the outer commit";
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(counts(), "1 1");
    EXPECT_EQ(undone, std::vector<std::string>{"inner"});
    EXPECT_TRUE(autocommit());

    // The outer undone after its inner one was kept undoes both.
    {
        ProgressTransaction outer(mDatabase);
        {
            ProgressTransaction inner(mDatabase);
            add("a");
            ProgressTransaction::whenUndone(mDatabase, [&undone] { undone.push_back("inner of undone"); });
            EXPECT_TRUE(inner.commit());
        }
    }
    EXPECT_EQ(counts(), "1 1");
    EXPECT_EQ(undone, (std::vector<std::string>{"inner", "inner of undone"}));
    EXPECT_TRUE(autocommit());
}

// A statement of its own that fails and leaves the connection inside a
// transaction (here a function of it begins one as it fails) is rolled back
// with it: the next finish's transaction is the connection's own, and what
// it commits is on the disk after a restart, not in a savepoint of the
// leftover one that the restart undoes.
TEST_F(ProgressTransactions, AFailedLoneStatementLeavesNoTransactionForTheNextFinish)
{
    const auto beginAndFail = [](sqlite3_context* context, int, sqlite3_value**) {
        sqlite3_exec(static_cast<sqlite3*>(sqlite3_user_data(context)), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_result_error(context, "refused", -1);
    };
    ASSERT_EQ(sqlite3_create_function(mDatabase, "begin_and_fail", 0, SQLITE_UTF8, mDatabase, beginAndFail, nullptr,
                                      nullptr),
              SQLITE_OK);
    {
        SQLStatement lone(mDatabase, "UPDATE Records SET Count = begin_and_fail() WHERE Name = 'a'");
        EXPECT_FALSE(lone.run());
    }
    EXPECT_TRUE(autocommit()) << "the connection is left inside a transaction";
    {
        ProgressTransaction finish(mDatabase);
        EXPECT_TRUE(add("b"));
        EXPECT_TRUE(finish.commit());
    }
    // The game closed and started again.
    sqlite3_close(mDatabase);
    ASSERT_EQ(sqlite3_open(mPath.c_str(), &mDatabase), SQLITE_OK);
    EXPECT_EQ(counts(), "0 1") << "the finish is lost";
    EXPECT_FALSE(journalLeft());
}

} // namespace

} // namespace ProgressTransactionTests
