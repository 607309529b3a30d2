#pragma once

// Catches the client's console lines while it lives, in place of standard error.

#include <string>
#include <vector>

#include "mysql/client_log.h"
#include "support/line_catcher.h"

namespace reqlog::mysql {

class ClientLines : public test::LineCatcher<&setClientLogSink> {
public:
    // The messages alone: what follows "FILE:LINE: ", without the line feed.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            auto start = line.find(": ", 28);
            out.push_back(line.substr(start + 2, line.size() - start - 3));
        }
        return out;
    }
};

}  // namespace reqlog::mysql
