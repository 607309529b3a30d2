#include "orm/naming.h"

namespace reqlog::orm {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A capital begins a new word after a lower-case letter or a digit, and, inside a run of
// capitals, when it is the first letter of a following capitalised word ("HTTPServer").
bool beginsWord(std::string_view name, std::size_t i) {
    if (i == 0 || !isUpper(name[i])) return false;
    char before = name[i - 1];
    if (isLower(before) || isDigit(before)) return true;
    return isUpper(before) && i + 1 < name.size() && isLower(name[i + 1]);
}

}  // namespace

std::string columnName(std::string_view fieldName) {
    std::string out;
    out.reserve(fieldName.size() + 4);
    for (std::size_t i = 0; i < fieldName.size(); ++i) {
        char c = fieldName[i];
        if (beginsWord(fieldName, i)) out += '_';
        out += isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace reqlog::orm
