#pragma once

#include <string_view>

namespace reqlog::orm {

// The returning choice: true when the server's version text names MariaDB ("MariaDB", in
// this case, anywhere in it) at release 10.5 or later, so that an INSERT can return the
// generated keys itself.
bool supportsReturning(std::string_view serverVersion);

// Whether `version` counts as `minimum` or later, comparing the parts between full stops
// as the numbers that their leading digits spell (0 when a part starts with no digit).
// A version whose parts run out before a difference shows does not count, unless it has
// more parts than `minimum`.
bool atLeast(std::string_view version, std::string_view minimum);

}  // namespace reqlog::orm
