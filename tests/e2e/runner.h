#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace reqlog::e2e {

// One run of the built program. Inside a gtest fixture, name it `e2e::Run`: the fixture's
// own Run() hides it.
struct Run {
    std::vector<std::string> args = {};  // after argument 0, as the program receives them
    std::string workingDirectory = {};   // a host path; empty: the test's own
    // Variables set or replaced in the program's environment. REQLOG_DB_HOST is not among
    // them: every run gets 127.0.0.1, so that nothing can reach the built-in default.
    std::vector<std::pair<std::string, std::string>> environment = {};
    bool throughTerminal = false;  // standard streams on a pseudo-terminal, through script(1)
    bool withoutStandardError = false;  // the program starts with descriptor 2 closed
    std::size_t addressSpaceLimit = 0;  // bytes of address space the program may take; 0: no limit
    int timeoutSeconds = 120;      // then the run is killed and fails the test
};

struct Outcome {
    int status = -1;   // the exit status; 128 + signal when a signal ended it
    std::string out;   // standard output (with a terminal: everything the terminal showed)
    std::string err;   // standard error (empty with a terminal)
};

// True when REQLOG_PROGRAM_UNDER_WINE names the Windows build to run under Wine.
bool underWine();

// Runs the program (the Linux build, or the Windows build through scripts/wine-run.sh) and
// waits for it. Its environment is the test's, with REQLOG_DB_HOST=127.0.0.1 and the
// test's REQLOG_DB_PORT, _USER, _PASSWORD and _NAME passed through, then `run.environment`.
Outcome runProgram(const Run& run);

// A host path as the program sees it: unchanged on Linux, Wine's "Z:\..." form under Wine.
std::string programPath(const std::string& hostPath);

// The path that the program builds for `name` inside the directory it was given.
std::string programPathIn(const std::string& hostDir, const std::string& name);

// The messages of the lines on `err`, in order, each without its 20-byte time stamp; a line
// without a stamp is kept whole. The start-up's database lines ("failed to connect
// database：" and the client's "[mysql] " lines) are left out: they are not the scan's.
std::vector<std::string> messages(const std::string& err);

// True when every line of `err` begins with a time stamp "YYYY/MM/DD HH:MM:SS ".
bool everyLineStamped(const std::string& err);

}  // namespace reqlog::e2e
