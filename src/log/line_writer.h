#pragma once

#include <string_view>

#include "platform/console.h"

namespace reqlog::log {

// Writes one finished line to the stream in a single write, under the one lock that every
// logger of the process shares, so that lines never mix. A failed write is lost silently.
void writeLine(platform::Stream stream, std::string_view line);

}  // namespace reqlog::log
