#pragma once

// The client's console lines on standard error: "[mysql] ", the local time stamp, the writing
// source file's name, ":", the line number, ": ", the message and a line feed, in one write.

#include <initializer_list>
#include <source_location>
#include <string_view>

namespace reqlog::mysql {

// Writes one line whose message is `pieces` joined with nothing between them.
void clientLog(std::initializer_list<std::string_view> pieces,
               std::source_location where = std::source_location::current());

// Receives each finished line in place of standard error; for tests that check the lines.
// nullptr restores standard error. Set it while no connection is in use.
using ClientLogSink = void (*)(std::string_view line);
void setClientLogSink(ClientLogSink sink);

}  // namespace reqlog::mysql
