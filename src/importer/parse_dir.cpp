/*
 * Picks the log files out of one directory and parses each in turn. listEntries takes the full
 * listing first. parseDir then skips subdirectories and names without the prefix, and opens the
 * rest one at a time.
 */
#include "importer/parse_dir.h"

#include <string_view>
#include <vector>

#include "importer/parse_log.h"
#include "log/logger.h"
#include "platform/file.h"

namespace reqlog {
namespace {

constexpr std::string_view selectionPrefix = "requestTime";

// The whole listing, taken before any file is opened; the directory is released with it.
std::vector<platform::DirEntry> listEntries(const std::string& dir) {
    auto opened = platform::openForReading(dir);
    // Without the directory nothing can be done, so the process ends here.
    if (opened.error) log::fatal(opened.error);
    std::vector<platform::DirEntry> entries;
    // A listing error is only logged; entries read before it are returned and handled.
    if (Error error = platform::listDirectory(opened.value, entries)) log::line(error);
    return entries;
}

}  // namespace

void parseDir(const std::string& dir) {
    for (const platform::DirEntry& entry : listEntries(dir)) {
        if (entry.isDirectory || !entry.name.starts_with(selectionPrefix)) continue;
        auto file = platform::openForReading(platform::joinPath(dir, entry.name));
        // A file that fails to open is logged and skipped, and the remaining entries still run.
        if (file.error) {
            log::line(file.error);
            continue;
        }
        parseLog(file.value);
    }
}

}  // namespace reqlog
