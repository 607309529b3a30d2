#include "orm/version.h"

namespace reqlog::orm {
namespace {

// Splits off the text before the next full stop; `rest` keeps what follows it.
std::string_view nextPart(std::string_view& rest, bool& more) {
    auto dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    more = dot != std::string_view::npos;
    rest = more ? rest.substr(dot + 1) : std::string_view{};
    return part;
}

// The leading decimal digits of a part without its leading zeros: comparing these by
// length and then byte by byte compares the numbers, however long they are.
std::string_view leadingNumber(std::string_view part) {
    std::size_t end = 0;
    while (end < part.size() && part[end] >= '0' && part[end] <= '9') ++end;
    std::size_t start = 0;
    while (start < end && part[start] == '0') ++start;
    return part.substr(start, end - start);
}

int compareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool atLeast(std::string_view version, std::string_view minimum) {
    bool versionHasPart = true;
    bool minimumHasPart = true;
    while (versionHasPart) {
        if (!minimumHasPart) return true;
        std::string_view mine = nextPart(version, versionHasPart);
        std::string_view theirs = nextPart(minimum, minimumHasPart);
        int order = compareNumbers(leadingNumber(mine), leadingNumber(theirs));
        if (order != 0) return order > 0;
    }
    return false;
}

bool supportsReturning(std::string_view serverVersion) {
    if (serverVersion.find("MariaDB") == std::string_view::npos) return false;
    return atLeast(serverVersion, "10.5");
}

}  // namespace reqlog::orm
