#pragma once

// Catches the client's console lines while it lives, in place of standard error.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/client_log.h"

namespace reqlog::mysql {

class ClientLines {
public:
    ClientLines() {
        lines().clear();
        setClientLogSink(&collect);
    }
    ~ClientLines() { setClientLogSink(nullptr); }
    ClientLines(const ClientLines&) = delete;
    ClientLines& operator=(const ClientLines&) = delete;

    // Whole lines, the line feed included.
    std::vector<std::string> all() const {
        std::lock_guard guard(lock());
        return lines();
    }

    // The messages alone: what follows "FILE:LINE: ", without the line feed.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : all()) {
            auto start = line.find(": ", 28);
            out.push_back(line.substr(start + 2, line.size() - start - 3));
        }
        return out;
    }

private:
    static std::mutex& lock() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> instance;
        return instance;
    }
    static void collect(std::string_view line) {
        std::lock_guard guard(lock());
        lines().emplace_back(line);
    }
};

}  // namespace reqlog::mysql
