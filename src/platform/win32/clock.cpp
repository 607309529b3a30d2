#include "platform/clock.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace reqlog::platform {
namespace {

struct Zone {
    bool known = false;
    TIME_ZONE_INFORMATION rules{};
};

Zone readZone() {
    Zone zone;
    DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
    if (GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID) {
        zone.known = true;
        zone.rules.Bias = dynamic.Bias;
        std::copy(std::begin(dynamic.StandardName), std::end(dynamic.StandardName), zone.rules.StandardName);
        zone.rules.StandardDate = dynamic.StandardDate;
        zone.rules.StandardBias = dynamic.StandardBias;
        std::copy(std::begin(dynamic.DaylightName), std::end(dynamic.DaylightName), zone.rules.DaylightName);
        zone.rules.DaylightDate = dynamic.DaylightDate;
        zone.rules.DaylightBias = dynamic.DaylightBias;
        // The user has turned the daylight-saving change off: standard time all year.
        if (dynamic.DynamicDaylightTimeDisabled) {
            zone.rules.DaylightDate = SYSTEMTIME{};
            zone.rules.DaylightBias = 0;
        }
        return zone;
    }
    zone.known = GetTimeZoneInformation(&zone.rules) != TIME_ZONE_ID_INVALID;
    return zone;
}

}  // namespace

LocalTime localNow() {
    // The setting is read once; a change of the zone during the run does not reach the stamps.
    static const Zone zone = readZone();
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    SYSTEMTIME local = utc;
    if (!zone.known || !SystemTimeToTzSpecificLocalTime(&zone.rules, &utc, &local)) local = utc;
    return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

std::int64_t monotonicNanos() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    // In two parts, so that the product cannot overflow however long the machine runs.
    std::int64_t whole = count.QuadPart / frequency;
    std::int64_t rest = count.QuadPart % frequency;
    return whole * 1'000'000'000 + rest * 1'000'000'000 / frequency;
}

}  // namespace reqlog::platform
