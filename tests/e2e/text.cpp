/*
 * Splits captured output into lines at LF and quotes a word for /bin/sh, both for the end-to-end
 * runner.
 */
#include "e2e/text.h"

namespace reqlog::e2e {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        // Stepping past the LF ends the loop when it was the last byte, so "a\n" gives one line
        // and "\n\n" two empty ones.
        begin = end + 1;
    }
    return lines;
}

std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

}  // namespace reqlog::e2e
