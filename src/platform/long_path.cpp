/*
 * Gives a long, drive-absolute Windows path its extended-length form. It splits the part after the
 * drive into elements and rebuilds it with backslashes.
 */
#include "platform/long_path.h"

#include <vector>

namespace reqlog::platform {
namespace {

// The length is counted in bytes: a 247-byte path comes back unchanged.
constexpr std::size_t longPath = 248;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveAbsolute(std::string_view path) {
    // "C:\" is the shortest form accepted; "C:" and "C:foo" fail here because the third byte is
    // not a separator.
    if (path.size() < 3 || path[1] != ':' || !isSeparator(path[2])) return false;
    char drive = path[0];
    return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
}

// The elements after "X:", in order, without the empty and "." ones; false on a "..".
bool splitElements(std::string_view rest, std::vector<std::string_view>& elements) {
    std::size_t i = 0;
    // The `<=` makes the loop run once more after a trailing separator, so "\a\" gives "", "a" and
    // "", and only "a" is kept.
    while (i <= rest.size()) {
        std::size_t end = i;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        std::string_view element = rest.substr(i, end - i);
        if (element == "..") return false;
        if (!element.empty() && element != ".") elements.push_back(element);
        i = end + 1;
    }
    return true;
}

}  // namespace

std::string extendedLengthForm(std::string_view path) {
    if (path.size() < longPath || !isDriveAbsolute(path)) return std::string(path);
    std::vector<std::string_view> elements;
    // substr(2) keeps the separator after the colon, so the first element found is empty and gets
    // dropped.
    if (!splitElements(path.substr(2), elements)) return std::string(path);
    std::string out = "\\\\?\\";
    out += path.substr(0, 2);
    for (std::string_view element : elements) {
        out += '\\';
        out += element;
    }
    // A trailing separator stays, and the root keeps its one.
    if (elements.empty() || isSeparator(path.back())) out += '\\';
    return out;
}

}  // namespace reqlog::platform
