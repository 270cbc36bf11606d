/*
 * Turns seconds since 1970 and calendar text into whole days plus a remainder, and has ERFA carry
 * two-part Julian dates from UTC to the other scales. An instant enters through dayAndSecondOf or
 * parseCalendarInstant; the first feeds utcOfUnixSeconds, whose result is the input the scale
 * conversions expect. Days and remainder stay in separate numbers throughout, and differences
 * subtract like parts first, so a large day count does not swallow the digits of the small part.
 */
#include "orbits/time_scales.h"

#include <charconv>
#include <cmath>

#include <erfa.h>

namespace twostar::orbits {

JulianDate utcOfUnixSeconds(double unixSeconds) {
    const DayAndSecond instant = dayAndSecondOf(unixSeconds);
    // The epoch ends in .5 and a whole number is added to it, so the sum is exact; the time of day
    // goes into the fraction alone, 43200 s giving 0.5.
    return {kUnixEpochJulianDate + static_cast<double>(instant.day), instant.second / kSecondsPerDay};
}

// ERFA's status only warns (a year past its leap-second table, or before
// 1960); its dates are then still the best there are.
JulianDate ut1OfUtc(JulianDate utc, double dut1Seconds) {
    JulianDate ut1;
    eraUtcut1(utc.whole, utc.fraction, dut1Seconds, &ut1.whole, &ut1.fraction);
    return ut1;
}

JulianDate taiOfUtc(JulianDate utc) {
    JulianDate tai;
    eraUtctai(utc.whole, utc.fraction, &tai.whole, &tai.fraction);
    return tai;
}

JulianDate ttOfUtc(JulianDate utc) {
    // TT is a fixed 32.184 s ahead of TAI, so the leap seconds are dealt with entirely in the step
    // from UTC to TAI.
    const JulianDate tai = taiOfUtc(utc);
    JulianDate tt;
    eraTaitt(tai.whole, tai.fraction, &tt.whole, &tt.fraction);
    return tt;
}

namespace {

// The unsigned integer of exactly digits characters at text[at...].
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    if (text.size() < at + digits) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

constexpr double kModifiedJulianDateOf1970 = 40587;

// Days since 1970-01-01 of a civil date; nothing for a date that is none.
std::optional<std::int64_t> dayOfDate(int year, int month, int day) {
    double mjd0 = 0, mjd = 0;
    // A nonzero status covers a bad year, month or day, so 30 February ends here. The day number
    // comes back in mjd, 40587 for 1970-01-01, which gives 0.
    if (eraCal2jd(year, month, day, &mjd0, &mjd) != 0) return std::nullopt;
    return static_cast<std::int64_t>(mjd - kModifiedJulianDateOf1970);
}

}  // namespace

std::optional<DayAndSecond> parseCalendarInstant(std::string_view text) {
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    const std::size_t t = text.find('T');
    if (t == std::string_view::npos || text.size() < 5 || text[4] != '-') return std::nullopt;
    const auto year = digitsAt(text, 0, 4);
    if (!year) return std::nullopt;
    std::optional<std::int64_t> day;
    if (t == 8) {  // day of year
        const auto dayOfYear = digitsAt(text, 5, 3);
        // The year's last day comes from the calendar, so day 366 passes in 2024 but in 2023 falls
        // one past last and is refused.
        const auto first = dayOfDate(*year, 1, 1), last = dayOfDate(*year, 12, 31);
        if (dayOfYear && first && *dayOfYear >= 1 && *first + *dayOfYear - 1 <= *last) day = *first + *dayOfYear - 1;
    } else if (t == 10 && text[7] == '-') {
        const auto month = digitsAt(text, 5, 2), dayOfMonth = digitsAt(text, 8, 2);
        if (month && dayOfMonth) day = dayOfDate(*year, *month, *dayOfMonth);
    }
    const std::string_view time = text.substr(t + 1);
    if (!day || time.size() < 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    const auto hour = digitsAt(time, 0, 2), minute = digitsAt(time, 3, 2), second = digitsAt(time, 6, 2);
    double fraction = 0;
    if (time.size() > 8) {
        // ".fff": digits only, read as the number "0.fff".
        if (time[8] != '.' || time.size() == 9 || !digitsAt(time, 9, 1)) return std::nullopt;
        const std::string_view digits = time.substr(8);
        if (digits.find_first_not_of("0123456789", 1) != std::string_view::npos) return std::nullopt;
        // The view still starts at the point, so ".25" reads as 0.25.
        std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    }
    // Second 60 is let through for a leap second: 23:59:60.5 becomes 86400.5 seconds into the day.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    return DayAndSecond{*day, *hour * 3600.0 + *minute * 60.0 + *second + fraction};
}

double secondsBetween(DayAndSecond a, DayAndSecond b) {
    // The days are subtracted as integers, which is exact, before the product is formed.
    return static_cast<double>(a.day - b.day) * kSecondsPerDay + (a.second - b.second);
}

CivilDate civilDateOf(std::int64_t daysSince1970) {
    CivilDate date;
    double fraction = 0;
    eraJd2cal(kUnixEpochJulianDate + static_cast<double>(daysSince1970), 0, &date.year, &date.month, &date.day,
              &fraction);
    return date;
}

DayAndSecond dayAndSecondOf(double unixSeconds) {
    // floor rather than truncation keeps the remainder positive before 1970: -1 s is day -1,
    // second 86399.
    const double day = std::floor(unixSeconds / kSecondsPerDay);
    return {static_cast<std::int64_t>(day), unixSeconds - day * kSecondsPerDay};
}

double daysBetween(JulianDate a, JulianDate b) {
    return (a.whole - b.whole) + (a.fraction - b.fraction);
}

}  // namespace twostar::orbits
