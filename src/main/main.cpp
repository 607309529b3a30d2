#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importer/db.h"
#include "importer/parse_dir.h"
#include "log/line_writer.h"
#include "platform/process.h"

namespace {

// Argument 1 whenever there is one, even when empty; else the working directory, or the
// empty path when it cannot be told (opening that path then fails on its own).
std::string chooseDirectory(const std::vector<std::string>& arguments) {
    if (arguments.size() >= 2) return arguments[1];
    auto working = reqlog::platform::workingDirectory();
    if (working.error) return {};
    return std::move(working.value);
}

// Memory may be exhausted here: the line is formed on the stack.
[[noreturn]] void failUnhandled(const char* what) {
    char line[512];
    int size = std::snprintf(line, sizeof line, "reqlog-import: unhandled failure: %s\n", what);
    if (size < 0) size = 0;
    if (static_cast<std::size_t>(size) >= sizeof line) {
        size = sizeof line - 1;
        line[size - 1] = '\n';
    }
    reqlog::log::writeLine(reqlog::platform::Stream::err, std::string_view(line, size));
    reqlog::platform::exitNow(2);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        reqlog::init();
        reqlog::parseDir(chooseDirectory(reqlog::platform::commandLineArguments(argc, argv)));
    } catch (const std::exception& failure) {
        failUnhandled(failure.what());
    } catch (...) {
        failUnhandled("unknown exception");
    }
    // Ends the process without destructors: the database handle stays open to the end,
    // and no connection is told to quit.
    reqlog::platform::exitNow(0);
}
