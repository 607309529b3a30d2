#pragma once

#include <string>

namespace reqlog::e2e {

// A database of one test's own on the live server, `zek_fat_<tag>_<process id>`, with the
// table of scripts/log_record.sql, made and dropped as root over the server's socket with
// the mariadb tool. Only for tests that have REQLOG_TEST_DB set.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const std::string& tag);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& name() const { return name_; }

    // Runs one statement in the database as root; a failure fails the test.
    void run(const std::string& sql) const;
    // The result of one query as the tool prints it in batch mode without headers: one line
    // per row, the values separated by tabs.
    std::string query(const std::string& sql) const;

private:
    std::string name_;
};

}  // namespace reqlog::e2e
