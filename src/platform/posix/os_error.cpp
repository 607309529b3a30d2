#include "platform/posix/os_error.h"

#include <cstring>

namespace reqlog::platform::posix {
namespace {

// strerror_r comes in two shapes; each overload picks the text out of its own.
[[maybe_unused]] const char* pickText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* pickText(const char* result, const char*) { return result; }

}  // namespace

std::string errnoText(int code) {
    char buffer[256] = {};
    const char* text = pickText(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') return "errno " + std::to_string(code);
    return text;
}

Error osError(std::string_view context, int code) {
    std::string text(context);
    text += ": ";
    text += errnoText(code);
    return makeError(std::move(text));
}

}  // namespace reqlog::platform::posix
