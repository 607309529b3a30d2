#include "platform/clock.h"

#include <ctime>
#include <mutex>

namespace reqlog::platform {

LocalTime localNow() {
    // The zone is read once; later changes of TZ or /etc/localtime do not reach the stamps.
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] { tzset(); });
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) gmtime_r(&now, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::int64_t monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace reqlog::platform
