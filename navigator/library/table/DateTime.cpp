// Dates and times as the tables keep them: milliseconds, local time, written with four-digit years.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "navigator/library/table/Table.h"

namespace vlm::library {

// Turns an instant into local wall time stored as if it were UTC: localtime_r splits the seconds
// in the local zone, and timegm counts those fields back without one. Seconds are floored, so -1
// ms gives second -1 and 999 ms.
DateTime DateTime::fromSystem(std::chrono::sys_time<std::chrono::milliseconds> tp) {
    const auto ms = tp.time_since_epoch().count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    return {static_cast<std::int64_t>(::timegm(&tm)) * 1000 + ((ms % 1000) + 1000) % 1000};
}

DateTime DateTime::now() {
    return fromSystem(
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

// Uses gmtime_r, not localtime_r, because msec already holds local time. A result that does not
// fit in the buffer makes strftime return 0, and the text comes back empty.
std::string DateTime::format(const char* pattern) const {
    std::time_t secs = static_cast<std::time_t>(msec / 1000 - (msec % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    if (!::gmtime_r(&secs, &tm)) return {};
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

std::string DateTime::stored() const {
    std::time_t secs = static_cast<std::time_t>(msec / 1000 - (msec % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    if (!::gmtime_r(&secs, &tm)) return {};
    char buf[48];
    // The shape parseDateTime reads back: milliseconds straight after the seconds, with no dot.
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d:%02d:%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(((msec % 1000) + 1000) % 1000));
    return buf;
}

}  // namespace vlm::library
