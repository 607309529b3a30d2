#include "importer/request_line.h"

#include <cstddef>
#include <cstring>

namespace reqlog {
namespace {

// The fixed pieces after the time stamp, compared as their UTF-8 bytes.
constexpr std::string_view costLabel = "请求耗时：";
constexpr std::string_view msLabel = " ms,";
constexpr std::string_view uriLabel = "uri=";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Matches a shape at `at`: 'd' stands for a digit, 's' for a whitespace byte, any other
// byte for itself. The shapes are ASCII; multi-byte pieces are compared separately.
bool matchShape(std::string_view line, std::size_t at, std::string_view shape) {
    if (line.size() - at < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        char c = line[at + i];
        bool ok = shape[i] == 'd' ? isDigit(c) : shape[i] == 's' ? isSpace(c) : c == shape[i];
        if (!ok) return false;
    }
    return true;
}

bool matchText(std::string_view line, std::size_t at, std::string_view text) {
    return line.size() - at >= text.size() && line.substr(at, text.size()) == text;
}

// "[dddd-dd-dd" 's' "dd:dd:dd]" 's': offsets of the groups inside it follow from the shape.
constexpr std::string_view stampShape = "[dddd-dd-ddsdd:dd:dd]s";
constexpr std::size_t dateAt = 1;
constexpr std::size_t timeAt = 12;

std::optional<RequestLine> matchAt(std::string_view line, std::size_t at) {
    if (!matchShape(line, at, stampShape)) return std::nullopt;
    std::size_t pos = at + stampShape.size();
    if (!matchText(line, pos, costLabel)) return std::nullopt;
    pos += costLabel.size();
    std::size_t digitsAt = pos;
    while (pos < line.size() && isDigit(line[pos])) ++pos;
    if (pos == digitsAt) return std::nullopt;
    std::size_t digitsEnd = pos;
    if (!matchText(line, pos, msLabel)) return std::nullopt;
    pos += msLabel.size();
    if (pos == line.size() || !isSpace(line[pos])) return std::nullopt;
    ++pos;
    if (!matchText(line, pos, uriLabel)) return std::nullopt;
    pos += uriLabel.size();

    std::string_view rest = line.substr(pos);
    // "." takes anything but a line feed.
    if (const void* feed = std::memchr(rest.data(), '\n', rest.size()))
        rest = rest.substr(0, static_cast<std::size_t>(static_cast<const char*>(feed) - rest.data()));
    return RequestLine{line.substr(at + dateAt, 10), line.substr(at + timeAt, 8),
                       line.substr(digitsAt, digitsEnd - digitsAt), rest};
}

}  // namespace

std::optional<RequestLine> matchRequestLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        const void* bracket = std::memchr(line.data() + at, '[', line.size() - at);
        if (bracket == nullptr) return std::nullopt;
        at = static_cast<std::size_t>(static_cast<const char*>(bracket) - line.data());
        if (auto match = matchAt(line, at)) return match;
        ++at;
    }
    return std::nullopt;
}

}  // namespace reqlog
