#pragma once

#include <string>
#include <string_view>

namespace reqlog::platform::win32 {

// The UTF-16 path to hand to the system for a UTF-8 (WTF-8) path: in the extended-length form
// where that rule asks for it, unless the system already accepts long paths for this process.
std::u16string systemPath(std::string_view path);

}  // namespace reqlog::platform::win32
