/*
 * Formats each console line into one string and hands it whole either to the sink set by
 * setClientLogSink or to standard error.
 */
#include "mysql/client_log.h"

#include <atomic>
#include <string>

#include "log/line_writer.h"
#include "log/timestamp.h"
#include "platform/clock.h"

namespace reqlog::mysql {
namespace {

// Atomic so that a sink stored on one thread is seen by clientLog on another; each line loads it
// once.
std::atomic<ClientLogSink> sink{nullptr};

std::string_view lastPathElement(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void clientLog(std::initializer_list<std::string_view> pieces, std::source_location where) {
    std::string line = "[mysql] ";
    log::appendTimestamp(line, platform::localNow());
    // Both '/' and '\\' count as separators, so src/mysql/connection.cpp and
    // src\\mysql\\connection.cpp both give connection.cpp.
    line += lastPathElement(where.file_name());
    line += ':';
    line += std::to_string(where.line());
    line += ": ";
    for (auto piece : pieces) line += piece;
    line += '\n';
    if (auto redirected = sink.load()) {
        redirected(line);
    } else {
        log::writeLine(platform::Stream::err, line);
    }
}

void setClientLogSink(ClientLogSink newSink) { sink.store(newSink); }

}  // namespace reqlog::mysql
