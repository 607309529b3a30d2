#include "platform/command_line.h"

namespace reqlog::platform {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Takes the run of backslashes at `i` into `out`; returns where the line goes on. A run that
// ends before a double quote is halved, and an odd run takes that quote as a literal one.
std::size_t takeBackslashes(std::u16string_view line, std::size_t i, std::u16string& out) {
    std::size_t end = line.find_first_not_of(u'\\', i);
    if (end == std::u16string_view::npos) end = line.size();
    std::size_t count = end - i;
    if (end == line.size() || line[end] != u'"') {
        out.append(count, u'\\');
        return end;
    }
    out.append(count / 2, u'\\');
    if (count % 2 == 0) return end;
    out += u'"';
    return end + 1;
}

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> arguments;
    std::u16string current;
    bool inArgument = false;  // "" alone makes an empty argument, so the text cannot tell
    bool quoted = false;
    std::size_t i = 0;
    while (i < line.size()) {
        char16_t c = line[i];
        if (isBlank(c) && !quoted) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
        } else if (c == u'\\') {
            inArgument = true;
            i = takeBackslashes(line, i, current);
        } else if (c == u'"' && quoted && i + 1 < line.size() && line[i + 1] == u'"') {
            inArgument = true;
            current += u'"';
            quoted = false;
            i += 2;
        } else if (c == u'"') {
            inArgument = true;
            quoted = !quoted;
            ++i;
        } else {
            inArgument = true;
            current += c;
            ++i;
        }
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace reqlog::platform
