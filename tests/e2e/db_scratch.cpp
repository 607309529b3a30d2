/*
 * Makes and removes per-test databases by running the mariadb client through a shell pipe, as
 * root, over the socket named in REQLOG_TEST_DB_SOCKET. The constructor drops any database of the
 * same name, creates it and loads the table script from the source tree. The destructor drops it
 * again. run and query send one statement each and differ only in whether the output is kept.
 */
#include "e2e/db_scratch.h"

#include "e2e/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace reqlog::e2e {
namespace {

// Runs the mariadb tool as root with `sql` on its command line; returns its output.
std::string mariadb(const std::string& database, const std::string& sql) {
    const char* socket = std::getenv("REQLOG_TEST_DB_SOCKET");
    if (socket == nullptr) {
        // A missing socket fails the current test but still returns, so the caller carries on with
        // empty output.
        ADD_FAILURE() << "REQLOG_TEST_DB_SOCKET is not set";
        return {};
    }
    // One statement per call: the delimiter is one that no statement here holds, so trigger
    // bodies keep their semicolons.
    std::string command = "mariadb --no-defaults -uroot -N -B --delimiter='$$' --socket=" + shellQuoted(socket);
    if (!database.empty()) command += " -D " + shellQuoted(database);
    // 2>&1 folds the tool's error messages into the output, so a failed status is reported
    // together with them.
    command += " -e " + shellQuoted(sql) + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run the mariadb tool";
        return {};
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose gives the shell's wait status, which is zero only when the tool exited with 0.
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << sql << "\n" << output;
    return output;
}

std::string tableDefinition() {
    // REQLOG_SOURCE_DIR must be defined at compile time as the source tree's root.
    std::ifstream file(std::string(REQLOG_SOURCE_DIR) + "/scripts/log_record.sql");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

ScratchDatabase::ScratchDatabase(const std::string& tag)
    : name_("zek_fat_" + tag + "_" + std::to_string(::getpid())) {
    // Dropping first keeps a database left with the same name from making the CREATE fail.
    mariadb("", "DROP DATABASE IF EXISTS `" + name_ + "`");
    mariadb("", "CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4");
    run(tableDefinition());
}

ScratchDatabase::~ScratchDatabase() { mariadb("", "DROP DATABASE IF EXISTS `" + name_ + "`"); }

void ScratchDatabase::run(const std::string& sql) const { mariadb(name_, sql); }

std::string ScratchDatabase::query(const std::string& sql) const { return mariadb(name_, sql); }

}  // namespace reqlog::e2e
