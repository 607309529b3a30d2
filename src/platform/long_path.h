#pragma once

#include <string>
#include <string_view>

namespace reqlog::platform {

// The form in which a Windows path goes to the system. An absolute path (a drive letter, a
// colon and a slash or backslash) of 248 bytes or more that has no ".." element gets the
// extended-length form "\\?\X:\...", so that the classic length limit does not apply. The
// system takes that form as it is, so the tidying it would do is done here: slashes become
// backslashes, and empty and "." elements go. Every other path comes back unchanged, among
// them those that begin with two separators (network paths, paths in a device form already).
// Error texts show the path as given, never this form.
std::string extendedLengthForm(std::string_view path);

}  // namespace reqlog::platform
