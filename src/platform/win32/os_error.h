#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace reqlog::platform::win32 {

// The system's text for a Windows error code (GetLastError, WSAGetLastError): its message in
// US English where the system has one, else in its default language, without the line breaks
// at its end; "winapi error #<code>" where it has none.
std::string errorText(unsigned long code);

// The error "CONTEXT: <text of code>", where the context names the operation and what it
// worked on ("open C:\logs", "dial tcp 127.0.0.1:3306: connectex").
Error osError(std::string_view context, unsigned long code);

}  // namespace reqlog::platform::win32
