#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace reqlog {

// Reads `digits`, a non-empty run of ASCII digits with any number of leading zeros, as a
// 64-bit signed integer. A value above 9223372036854775807 fails with
//   parsing "DIGITS": value out of range
// quoting all of `digits`. Allocates only for that error.
[[nodiscard]] Result<std::int64_t> parseDuration(std::string_view digits);

}  // namespace reqlog
