#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace reqlog::platform::posix {

// The system's text for an errno value, e.g. "No such file or directory".
std::string errnoText(int code);

// The error "CONTEXT: <text of code>", where the context names the operation and what it
// worked on ("open /var/log", "dial tcp 127.0.0.1:3306: connect").
Error osError(std::string_view context, int code);

}  // namespace reqlog::platform::posix
