#include "log/line_writer.h"

#include <mutex>

namespace reqlog::log {

// Every line write goes through one function-local mutex, which is initialized once, on first use.
void writeLine(platform::Stream stream, std::string_view line) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    platform::writeStream(stream, line);
}

}  // namespace reqlog::log
