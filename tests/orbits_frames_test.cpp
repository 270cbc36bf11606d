// The orbits' frames and ephemeris messages against states pinned from an
// independent implementation (python3-skyfield, tests/data/), and their
// refusals of bad messages.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbit_test_data.h"
#include "orbits/frames.h"
#include "orbits/oem.h"
#include "orbits/time_scales.h"

namespace twostar::orbits {
namespace {

// Half a turn is 180 * 3600 = 648000 arcseconds, so one is about 4.848e-6 rad. The state table
// gives the pole's xp and yp in arcseconds, while EarthOrientation is filled in radians.
constexpr double kRadiansPerArcsecond = 3.14159265358979323846 / (180.0 * 3600.0);

// The rows of a table of numbers, '#' lines skipped.
std::vector<std::vector<double>> readRows(const std::string &name) {
    // Each kept line becomes one row, in file order. Rows may differ in length, because nothing
    // here checks the count of fields.
    std::vector<std::vector<double>> rows;
    std::istringstream text(readTestData(name));
    for (std::string line; std::getline(text, line);) {
        // The test for an empty line has to come first, since line[0] is then the first character
        // of a line that has one.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<double> row;
        // Reading stops at the end of the line or at the first field that is not a number, so a
        // damaged line gives a short row. The TEME test catches that by its check for 17 columns.
        for (double value; fields >> value;) row.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

double distance(const Vector &a, const Vector &b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The index first is the column of x, with y and z in the next two, so the row must reach at least
// first + 2. The scale turns table units into metres: 1000 for columns in km or km/s.
Vector vectorAt(const std::vector<double> &row, std::size_t first, double scale = 1) {
    return {row[first] * scale, row[first + 1] * scale, row[first + 2] * scale};
}

// Rows: tle unixSeconds dut1 xp yp | TEME km, km/s | ITRF m, m/s.
TEST(TemeToEarthFixed, AgreesWithSkyfieldWithinAMillimetreAndAMicrometrePerSecond) {
    const auto rows = readRows("orbit_states.txt");
    // The count is pinned because a table cut short would test fewer states, and an empty one
    // would leave both maxima at 0 and meet the bounds.
    ASSERT_EQ(rows.size(), 15u);
    double worstPosition = 0, worstVelocity = 0;
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 17u);
        // Columns 5 to 7 hold the TEME position and 8 to 10 the velocity. The expected ITRF
        // columns from 11 on are already in metres and take no scale.
        const CartesianState teme = {vectorAt(row, 5, 1000), vectorAt(row, 8, 1000)};
        const EarthOrientation orientation = {row[2], row[3] * kRadiansPerArcsecond, row[4] * kRadiansPerArcsecond};
        const CartesianState itrf = earthFixedOfTeme(teme, row[1], orientation);
        worstPosition = std::max(worstPosition, distance(itrf.position, vectorAt(row, 11)));
        worstVelocity = std::max(worstVelocity, distance(itrf.velocity, vectorAt(row, 14)));
    }
    // These are EXPECTs on the maxima of all rows, so the worst values are still recorded and
    // printed when a bound is exceeded.
    EXPECT_LT(worstPosition, 1e-3);
    EXPECT_LT(worstVelocity, 1e-6);
    RecordProperty("worstPositionMetres", std::to_string(worstPosition));
    RecordProperty("worstVelocityMetresPerSecond", std::to_string(worstVelocity));
    std::printf("TEME -> ITRF against skyfield: worst %.3g m, %.3g m/s\n", worstPosition, worstVelocity);
}

// The GCRF message of a geostationary satellite, interpolated between its
// 10-minute states and turned Earth-fixed, against skyfield's ITRS.
TEST(EphemerisMessage, GcrfStatesInterpolatedAgreeWithSkyfieldsEarthFixedOnes) {
    const Oem oem = parseOem(readTestData("geo_gcrf.oem"));
    ASSERT_EQ(oem.problem.error, OemError::None) << oem.problem.message;
    // UT1 - UTC in seconds, with the pole left at zero. It matters here: in 0.0712 s the Earth
    // turns about 5.2e-6 rad, some 219 m at 42164 km, far beyond the bound of 1 m.
    const EarthOrientation orientation = {0.0712, 0, 0};
    double worstPosition = 0, worstVelocity = 0;
    for (const auto &row : readRows("geo_gcrf_itrf.txt")) {
        const OemState state = earthFixedStateAt(oem, row[0], orientation);
        ASSERT_EQ(state.problem.error, OemError::None) << state.problem.message;
        worstPosition = std::max(worstPosition, distance(state.earthFixed.position, vectorAt(row, 1)));
        worstVelocity = std::max(worstVelocity, distance(state.earthFixed.velocity, vectorAt(row, 4)));
    }
    // Both bounds are a thousand times wider than in the TEME test, since the error of
    // interpolating between the states comes on top of that of the frames.
    EXPECT_LT(worstPosition, 1.0);
    EXPECT_LT(worstVelocity, 1e-3);
    std::printf("GCRF message -> ITRF against skyfield: worst %.3g m, %.3g m/s\n", worstPosition, worstVelocity);
}

// EME2000 differs from the GCRF by the frame bias, 23 mas about x: the same
// numbers read as EME2000 land metres away at geostationary distance.
TEST(EphemerisMessage, Eme2000IsTheGcrfLessTheFrameBias) {
    std::string text = readTestData("geo_gcrf.oem");
    const Oem gcrf = parseOem(text);
    // The 16 is the length of "REF_FRAME = GCRF". Should the file no longer hold that text, find
    // gives npos and replace throws, which fails the test.
    text.replace(text.find("REF_FRAME = GCRF"), 16, "REF_FRAME = EME2000");
    const Oem eme2000 = parseOem(text);
    ASSERT_EQ(eme2000.problem.error, OemError::None) << eme2000.problem.message;
    const double at = 1798113600 + 1800;
    // Both states get the same default orientation. The turn to the Earth-fixed frame is thus
    // common to both and leaves their distance as it was.
    const double apart = distance(earthFixedStateAt(gcrf, at, {}).earthFixed.position,
                                  earthFixedStateAt(eme2000, at, {}).earthFixed.position);
    // 42164 km times the bias's angle, of some 17 to 25 mas as the orbit lies.
    EXPECT_GT(apart, 2.0);
    // Angles of 17 and 25 mas make about 3.5 m and 5.1 m at that radius. A frame keyword that was
    // read but ignored would give 0 and fail the lower bound.
    EXPECT_LT(apart, 6.0);
}

// The same instants written in another time system: the same states.
TEST(EphemerisMessage, TimeSystemsShiftTheEpochsByTheirOffsetFromUtc) {
    const std::string utc = readTestData("geo_gcrf.oem");
    const Oem reference = parseOem(utc);
    // 13:12:01.5 UTC lies between two of the 10-minute states, so the comparison goes through the
    // interpolation as well as the epochs.
    const double at = 1798113600 + 4321.5;
    const CartesianState expected = earthFixedStateAt(reference, at, {}).earthFixed;
    // TAI - UTC is 37 s from 2017 on; TT = TAI + 32.184 s, GPS = TAI - 19 s.
    for (const auto &[system, offset] : {std::pair{"TAI", 37.0}, std::pair{"TT", 69.184}, std::pair{"GPS", 18.0}}) {
        std::string shifted;
        std::istringstream lines(utc);
        for (std::string line; std::getline(lines, line);) {
            // State lines are the ones that begin with the date. Their epoch takes 23 characters,
            // milliseconds included, and what follows is kept unchanged.
            if (line.starts_with("2026-12-24T")) {
                const auto epoch = parseCalendarInstant(line.substr(0, 23));
                ASSERT_TRUE(epoch);
                // The field second counts from the start of the day. For TT, 12:10:00 is 43800 s,
                // plus 69.184 s is 43869.184 s, written back as 12:11:09.184. The date is fixed
                // text, which holds because no shifted epoch passes midnight.
                const double seconds = epoch->second + offset;
                char text[32];
                std::snprintf(text, sizeof text, "2026-12-24T%02d:%02d:%06.3f", static_cast<int>(seconds / 3600),
                              static_cast<int>(std::fmod(seconds, 3600) / 60), std::fmod(seconds, 60));
                line = text + line.substr(23);
            }
            // The span is rewritten in the new time system and left wide: the message ends at
            // 15:00 UTC and moves by at most 69.184 s, so 16:00 still covers it.
            if (line.starts_with("START_TIME")) line = "START_TIME = 2026-12-24T12:00:00";
            if (line.starts_with("STOP_TIME")) line = "STOP_TIME = 2026-12-24T16:00:00";
            if (line.starts_with("TIME_SYSTEM")) line = std::string("TIME_SYSTEM = ") + system;
            shifted += line + "\n";
        }
        const OemState state = earthFixedStateAt(parseOem(shifted), at, {});
        ASSERT_EQ(state.problem.error, OemError::None) << system << ": " << state.problem.message;
        // The satellite moves at about 3 km/s in the inertial frame, so even the smallest offset,
        // 18 s, would show as some 55 km if it were not applied. The bound leaves room for
        // rounding alone.
        EXPECT_LT(distance(state.earthFixed.position, expected.position), 1e-6) << system;
    }
}

TEST(EphemerisMessage, RefusesAnInstantOutsideItsSpan) {
    const Oem oem = parseOem(readTestData("geo_gcrf.oem"));
    const double start = 1798113600, stop = start + 3 * 3600;
    // Doubles near 1.8e9 are about 2.4e-7 s apart, so a millisecond is a real step outside the
    // span and does not round back onto its end.
    for (double at : {start - 1e-3, stop + 1e-3, -1e12})
        EXPECT_EQ(earthFixedStateAt(oem, at, {}).problem.error, OemError::OutsideSpan) << at;
    // Both ends belong to the span.
    for (double at : {start, stop}) EXPECT_EQ(earthFixedStateAt(oem, at, {}).problem.error, OemError::None) << at;
}

// One line of the message changed, and the fault it makes with its line.
struct BadMessage {
    // Names the case in failure messages.
    const char *what;
    std::string from, to;  // the first occurrence of from becomes to
    OemError error;
    int line;
};

TEST(EphemerisMessage, NamesTheLineOfEachFault) {
    const std::string good = readTestData("geo_gcrf.oem");
    const BadMessage cases[] = {
        {"header keyword missing", "ORIGINATOR = TWOSTAR TESTS\n", "", OemError::MissingKeyword, 5},
        {"metadata keyword missing", "OBJECT_ID = 2015-001A\n", "", OemError::MissingKeyword, 15},
        {"a number that is none", "42114.490470178", "42114.49o470178", OemError::Syntax, 18},
        {"a number that is not finite", "42114.490470178", "inf", OemError::Syntax, 18},
        {"six numbers short of one", " 0.010738853\n", "\n", OemError::Syntax, 18},
        {"a day that is none", "2026-12-24T12:10:00.000", "2026-12-32T12:10:00.000", OemError::Syntax, 19},
        {"an epoch out of order", "2026-12-24T12:20:00.000", "2026-12-24T12:05:00.000", OemError::Unsorted, 20},
        {"an epoch repeated", "2026-12-24T12:20:00.000", "2026-12-24T12:10:00.000", OemError::Unsorted, 20},
        {"an unknown keyword", "OBJECT_NAME", "OBJECT_TITLE", OemError::Syntax, 7},
        {"a keyword twice", "CENTER_NAME = EARTH\n", "CENTER_NAME = EARTH\nCENTER_NAME = EARTH\n", OemError::Syntax,
         10},
        {"another centre", "CENTER_NAME = EARTH", "CENTER_NAME = MOON", OemError::Unsupported, 9},
        {"another frame", "REF_FRAME = GCRF", "REF_FRAME = TOD", OemError::Unsupported, 10},
        {"another interpolation", "INTERPOLATION = LAGRANGE", "INTERPOLATION = HERMITE", OemError::Unsupported, 14},
        {"a degree that is none", "INTERPOLATION_DEGREE = 7", "INTERPOLATION_DEGREE = 7.5", OemError::Syntax, 15},
        {"more degree than states", "INTERPOLATION_DEGREE = 7", "INTERPOLATION_DEGREE = 19", OemError::TooFewStates,
         6},
        {"no metadata end", "META_STOP\n", "", OemError::Syntax, 17},
    };
    for (const BadMessage &c : cases) {
        // A fresh copy for each case, so that every message holds one fault only.
        std::string text = good;
        const std::size_t at = text.find(c.from);
        // Guards the table against a change of the data file: a text that is no longer found stops
        // the test with the name of its case.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        const Oem oem = parseOem(text);
        EXPECT_EQ(oem.problem.error, c.error) << c.what << ": " << oem.problem.message;
        EXPECT_EQ(oem.problem.line, c.line) << c.what << ": " << oem.problem.message;
        // A refused message must leave no segments behind that a caller could go on to use.
        EXPECT_TRUE(oem.segments.empty()) << c.what;
        EXPECT_TRUE(oem.problem.message.starts_with("line " + std::to_string(c.line) + ": ")) << oem.problem.message;
    }
}

TEST(CalendarInstant, ReadsBothFormsOfDateAndRefusesWhatIsNone) {
    // ASSERT_TRUE returns from the lambda alone, so after an unreadable text the next ones are
    // still tried.
    const auto expectSeconds = [](const char *text, double unixSeconds) {
        const auto instant = parseCalendarInstant(text);
        ASSERT_TRUE(instant) << text;
        // The default instant acts as the Unix epoch. Exact comparison is fair because the
        // fractions used, 0.25 and 0.5, have exact binary forms.
        EXPECT_EQ(secondsBetween(*instant, {}), unixSeconds) << text;
    };
    expectSeconds("2026-12-24T12:00:00Z", 1798113600);
    // Day 358 of a 365-day year is 24 December, the same instant as the line before.
    expectSeconds("2026-358T12:00:00", 1798113600);
    expectSeconds("1970-01-01T00:00:00.25", 0.25);
    expectSeconds("1957-10-04T19:28:34", -386310686);
    expectSeconds("2016-12-31T23:59:60.5", 1483228800.5);  // a leap second reads as the next day's first
    // 2026 is no leap year, so it has neither 29 February nor a day 366. The rest break the form:
    // no time, no seconds, a bare decimal point, trailing text, a space for the T, a two-digit
    // year, or an hour or minute out of range.
    for (const char *bad : {"2026-12-24", "2026-13-01T00:00:00", "2026-02-29T00:00:00", "2026-366T00:00:00",
                            "2026-12-24T24:00:00", "2026-12-24T12:60:00", "2026-12-24T12:00:00.", "2026-12-24T12:00:00.5x",
                            "2026-12-24 12:00:00", "26-12-24T12:00:00", "2026-12-24T12:00"})
        EXPECT_FALSE(parseCalendarInstant(bad)) << bad;
}

}  // namespace
}  // namespace twostar::orbits
