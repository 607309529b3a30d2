#pragma once

#include <string>

namespace reqlog {

// Lists the directory `dir` once, then opens every entry that is not a directory and whose
// name begins with "requestTime" and hands it to parseLog, in the order of the listing.
// A directory that cannot be opened is a fatal line (status 1); a listing error is logged
// and the entries read before it are still handled; a file that cannot be opened is logged
// and passed over. Returns after the last entry.
void parseDir(const std::string& dir);

}  // namespace reqlog
