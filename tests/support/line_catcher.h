#pragma once

// Catches the lines that a layer hands to its test sink, in place of the console, while an
// instance lives. `setSink` is the layer's setter (such as setClientLogSink or setLineSink);
// each setter has a store of its own, so two layers can be caught at once and stay apart.
// One instance per setter at a time: a new one drops what an earlier one caught, and the
// destructor gives the layer back its console.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace reqlog::test {

using LineSink = void (*)(std::string_view line);

template <void (*setSink)(LineSink)>
class LineCatcher {
public:
    LineCatcher() {
        {
            std::lock_guard guard(lock());
            store().clear();
        }
        setSink(&keep);
    }
    ~LineCatcher() { setSink(nullptr); }
    LineCatcher(const LineCatcher&) = delete;
    LineCatcher& operator=(const LineCatcher&) = delete;

    // The lines caught so far, whole and in the order written.
    std::vector<std::string> lines() const {
        std::lock_guard guard(lock());
        return store();
    }

private:
    static std::mutex& lock() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> instance;
        return instance;
    }
    static void keep(std::string_view line) {
        std::lock_guard guard(lock());
        store().emplace_back(line);
    }
};

}  // namespace reqlog::test
