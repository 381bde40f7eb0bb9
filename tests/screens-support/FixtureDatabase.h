#pragma once

#include <string>
#include <utility>
#include <vector>

namespace PlonkoTest {

// A small progress database for table-driven screen tests: the built seed's
// tables (emptied when asked), rows added column by column with every value
// bound, and opened as the game's database when asked.
class FixtureDatabase {
public:
    using Row = std::vector<std::pair<std::string, std::string>>; // column, value

    // Copies the built seed database to path; with empty set, every row of
    // every game table goes (the schema and its version stay).
    FixtureDatabase(const std::string& path, bool empty);

    // INSERT INTO table (columns) VALUES (bound values); fails the test on an error.
    FixtureDatabase& row(const std::string& table, const Row& values);
    // A level with the star times 60 s, 45 s and 30 s unless given.
    FixtureDatabase& level(const std::string& file, const std::string& pack, int bestTime, int timesFinished,
                           int oneStar = 60000, int twoStar = 45000, int threeStar = 30000);
    // Any statement without values.
    FixtureDatabase& exec(const std::string& sql);
    // The first column of the first row as text ("" for no row).
    std::string query(const std::string& sql) const;

    // Opens the file as GameSettings::Database (read-write).
    bool open() const;

    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

} // namespace PlonkoTest
