#pragma once

#include <string>

#include "platform/clock.h"

namespace reqlog::log {

// Appends "YYYY/MM/DD HH:MM:SS " (20 bytes while the year has four digits): every number
// zero-padded to its width, the year to at least four digits.
void appendTimestamp(std::string& out, const platform::LocalTime& time);

}  // namespace reqlog::log
