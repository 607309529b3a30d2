#pragma once

#include <cstdint>

namespace reqlog::platform {

struct LocalTime {
    int year = 1970;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;
};

// The current time in the local time zone, which is read once, on the first call, and kept.
// UTC when the operating system cannot tell the zone.
LocalTime localNow();

// A monotonic clock for measuring spans, in nanoseconds from an arbitrary origin.
std::int64_t monotonicNanos();

}  // namespace reqlog::platform
