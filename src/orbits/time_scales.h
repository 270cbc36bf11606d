// Instants as ERFA takes them: two-part Julian dates in a named time scale,
// made from the seconds since 1970-01-01 UTC that the exports accept.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace twostar::orbits {

// A Julian date split in two for precision: ERFA's quasi-JD for UTC.
struct JulianDate {
    double whole = 0;     // days, ends in .5
    double fraction = 0;  // days, 0 <= fraction < 1
};

inline constexpr double kSecondsPerDay = 86400;
inline constexpr double kUnixEpochJulianDate = 2440587.5;  // 1970-01-01 00:00 UTC

// Seconds since 1970-01-01 UTC, every day 86400 s long (a leap second has no
// value of its own), as a UTC Julian date.
JulianDate utcOfUnixSeconds(double unixSeconds);

// The other scales of the same instant; dut1Seconds is UT1 - UTC. Before
// 1960, where UTC is not defined, ERFA takes TAI - UTC as 0.
JulianDate ut1OfUtc(JulianDate utc, double dut1Seconds);
JulianDate taiOfUtc(JulianDate utc);
JulianDate ttOfUtc(JulianDate utc);

// Days from b to a, without the rounding of a single Julian date.
double daysBetween(JulianDate a, JulianDate b);

// A calendar instant in some time scale: whole days since 1970-01-01 and the
// seconds into the day, so that differences keep their precision.
struct DayAndSecond {
    std::int64_t day = 0;
    double second = 0;  // 0 <= second < 86401 (a leap second's day)
};

// "YYYY-MM-DDThh:mm:ss[.fff]" or "YYYY-DDDThh:mm:ss[.fff]", ISO 8601 as the
// orbit messages write it, with an optional "Z"; nothing where a field is
// missing or out of its range.
std::optional<DayAndSecond> parseCalendarInstant(std::string_view text);

double secondsBetween(DayAndSecond a, DayAndSecond b);  // a - b

struct CivilDate {
    int year = 1970, month = 1, day = 1;
};
CivilDate civilDateOf(std::int64_t daysSince1970);
DayAndSecond dayAndSecondOf(double unixSeconds);

}  // namespace twostar::orbits
