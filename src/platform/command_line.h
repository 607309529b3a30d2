#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reqlog::platform {

// Splits a Windows command line into its arguments, argument 0 (the program) first:
// - blanks and tabs outside quotation separate arguments; runs of them make no argument;
// - a double quote that is not escaped turns quotation on or off and is dropped; inside
//   quotation, one followed at once by a second gives one literal quote and ends quotation;
// - backslashes are literal unless their run ends right before a double quote: then 2n of
//   them give n and the quote acts as above, 2n+1 give n and a literal quote.
// An empty or all-blank line gives no argument; the caller supplies the program then.
std::vector<std::u16string> splitCommandLine(std::u16string_view line);

}  // namespace reqlog::platform
