/*
 * Converts a digit string to int64 with an overflow check.
 */
#include "importer/duration.h"

#include <limits>
#include <string>

namespace reqlog {

Result<std::int64_t> parseDuration(std::string_view digits) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : digits) {
        std::int64_t digit = c - '0';
        // Rejects a step that would pass max: value 922337203685477580 still accepts digit 7 but
        // rejects 8.
        if (value > (max - digit) / 10) {
            std::string text = "parsing \"";
            text.append(digits);
            text += "\": value out of range";
            return {0, makeError(std::move(text))};
        }
        value = value * 10 + digit;
    }
    return {value, {}};
}

}  // namespace reqlog
