#pragma once

#include <string>
#include <vector>

namespace reqlog::e2e {

// The lines of `text` without their LF; a last line without one is kept, and a text that
// ends in LF has no empty last line.
std::vector<std::string> linesOf(const std::string& text);

// `word` in single quotes for /bin/sh, each single quote in it written as '\''.
std::string shellQuoted(const std::string& word);

}  // namespace reqlog::e2e
