// TwoStar_TLE and TwoStar_OEM: the whole path from elements or a message to
// Earth-fixed states, against states pinned from python3-sgp4 and
// python3-skyfield (tests/data/), and the statuses of bad input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbit_test_data.h"
#include "twostar.h"

namespace {

struct Elements {
    std::string line1, line2;
};

// The table's satellites ("# tle N: line1 | line2") and its rows of numbers.
struct OrbitTable {
    std::vector<Elements> satellites;
    // Columns as the tests read them: 0 the index into satellites, 1 the instant in Unix seconds,
    // 2 to 4 the Earth orientation, 11 to 13 the position in metres, 14 to 16 the velocity in
    // metres per second. Rows are indexed without a look at their length, so each needs at least
    // 17 numbers.
    std::vector<std::vector<double>> rows;
};

// Lines starting with "#" that are not elements are skipped. Whatever else stands in the table
// becomes a row, a blank line an empty one, so the data must hold no blank lines.
OrbitTable readOrbitTable() {
    OrbitTable table;
    std::istringstream text(readTestData("orbit_states.txt"));
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("# tle ") && line.find(": ") != std::string::npos) {
            const std::size_t colon = line.find(": "), bar = line.find(" | ");
            table.satellites.push_back({line.substr(colon + 2, bar - colon - 2), line.substr(bar + 3)});
        } else if (!line.starts_with("#")) {
            std::istringstream fields(line);
            std::vector<double> row;
            for (double value; fields >> value;) row.push_back(value);
            table.rows.push_back(row);
        }
    }
    return table;
}

// b points at three consecutive doubles, in the units of the state.
double positionApart(const SatState &a, const double *b) {
    return std::hypot(a.x - b[0], a.y - b[1], a.z - b[2]);
}
double velocityApart(const SatState &a, const double *b) {
    return std::hypot(a.vx - b[0], a.vy - b[1], a.vz - b[2]);
}

// One instant, one record. The status is left to the caller, who must look at it before trusting
// the state.
OrbitState tleAt(const Elements &e, double at, const EarthOrientation *orientation = nullptr) {
    OrbitState state;
    TwoStar_TLE(e.line1.c_str(), e.line2.c_str(), &at, 1, orientation, &state);
    return state;
}

// SGP4 and the frames together: the independent programs' Earth-fixed
// states for geostationary, low, navigation and Molniya orbits.
TEST(TleExport, AgreesWithSgp4AndSkyfieldWithinAMillimetreAndAMillimetrePerSecond) {
    const OrbitTable table = readOrbitTable();
    ASSERT_EQ(table.satellites.size(), 5u);
    double worstPosition = 0, worstVelocity = 0;
    for (const auto &row : table.rows) {
        const EarthOrientation orientation = {row[2], row[3], row[4]};
        // at() throws on an index the table has no satellite for, where [] would read past the
        // vector.
        const OrbitState state = tleAt(table.satellites.at(static_cast<std::size_t>(row[0])), row[1], &orientation);
        ASSERT_EQ(state.status, TWOSTAR_ORBIT_OK) << TwoStar_NAME(TWOSTAR_STATUS_ORBIT, state.status);
        worstPosition = std::max(worstPosition, positionApart(state.state, &row[11]));
        worstVelocity = std::max(worstVelocity, velocityApart(state.state, &row[14]));
    }
    EXPECT_LT(worstPosition, 1e-3);
    EXPECT_LT(worstVelocity, 1e-3);
    std::printf("TwoStar_TLE against python3-sgp4 + skyfield: worst %.3g m, %.3g m/s\n", worstPosition, worstVelocity);
}

// The floor keeps the fraction in [0, 1) before 1970 too. 1798113600 gives
// 2026-12-24T12:00:00.000. The text has milliseconds only, so a sample's instant must be a whole
// number of them or the state written beside it belongs to another time; the steps used here are
// whole seconds.
std::string epochText(double unixSeconds) {
    const long long whole = static_cast<long long>(std::floor(unixSeconds));
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%06.3f", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec + (unixSeconds - static_cast<double>(whole)));
    return text;
}

// An ITRF message of states sampled from the elements, read back between
// its samples: Lagrange's polynomial of its degree over its step.
std::string itrfMessage(const Elements &e, double start, double step, int count, int degree) {
    std::string text = "CCSDS_OEM_VERS = 2.0\nCREATION_DATE = 2026-12-24T00:00:00\nORIGINATOR = TESTS\n"
                       "META_START\nOBJECT_NAME = SAT\nOBJECT_ID = 2015-001A\nCENTER_NAME = EARTH\n"
                       "REF_FRAME = ITRF\nTIME_SYSTEM = UTC\nSTART_TIME = " +
                       epochText(start) + "\nSTOP_TIME = " + epochText(start + step * (count - 1)) +
                       "\nINTERPOLATION_DEGREE = " + std::to_string(degree) + "\nMETA_STOP\n";
    for (int i = 0; i < count; ++i) {
        const SatState s = tleAt(e, start + step * i).state;
        char line[256];
        // The message is in kilometres and km/s, the states in metres. Nine decimals of a
        // kilometre are a micrometre and twelve of a km/s a nanometre per second, so rounding
        // stays far below the millimetre the test allows.
        std::snprintf(line, sizeof line, "%s %.9f %.9f %.9f %.12f %.12f %.12f\n", epochText(start + step * i).c_str(),
                      s.x / 1000, s.y / 1000, s.z / 1000, s.vx / 1000, s.vy / 1000, s.vz / 1000);
        text += line;
    }
    return text;
}

TEST(OemExport, AMessageMadeFromStatesGivesThemBackBetweenItsSamples) {
    const OrbitTable table = readOrbitTable();
    const double start = 1798113600;
    // Geostationary at 10 minutes, low orbit at 1 minute, Molniya at 2 minutes.
    struct Case {
        std::size_t satellite;
        double step;
    };
    for (const Case c : {Case{0, 600}, Case{2, 60}, Case{4, 120}}) {
        const Elements &e = table.satellites[c.satellite];
        const std::string text = itrfMessage(e, start, c.step, 40, 8);
        double worst = 0, worstVelocity = 0;
        std::vector<double> at;
        // One instant in each of the 39 gaps between 40 samples, never on a sample, where
        // interpolation would have nothing to prove. At a step of 600 s the first is 222 s after
        // start and the last 23022 s, still inside the span of 23400 s. The outermost gaps are
        // included, where samples cannot be taken evenly from both sides.
        for (int i = 0; i < 39; ++i) at.push_back(start + c.step * (i + 0.37));
        std::vector<OrbitState> states(at.size());
        TwoStar_OEM(text.c_str(), at.data(), static_cast<int>(at.size()), nullptr, states.data());
        for (std::size_t i = 0; i < at.size(); ++i) {
            ASSERT_EQ(states[i].status, TWOSTAR_ORBIT_OK) << TwoStar_NAME(TWOSTAR_STATUS_ORBIT, states[i].status);
            const SatState expected = tleAt(e, at[i]).state;
            const double p[3] = {expected.x, expected.y, expected.z}, v[3] = {expected.vx, expected.vy, expected.vz};
            worst = std::max(worst, positionApart(states[i].state, p));
            worstVelocity = std::max(worstVelocity, velocityApart(states[i].state, v));
        }
        EXPECT_LT(worst, 1e-3) << c.satellite;
        EXPECT_LT(worstVelocity, 1e-3) << c.satellite;
        std::printf("ITRF message of satellite %zu every %g s: worst %.3g m, %.3g m/s\n", c.satellite, c.step, worst,
                    worstVelocity);
    }
}

// Each bad pair of lines and the status and line it gives.
struct BadElements {
    // Names the case in failures, and also selects the one that is shortened.
    const char *what;
    int line;            // the line changed, 1 or 2
    std::size_t column;  // from 1
    const char *text;    // written over the line from column on
    bool fixChecksum;    // recompute column 69, so that the fault is the field's
    int status, faultLine;
};

// Digits count their value, a minus sign 1, all else 0, over the first 68 columns, modulo 10: "1
// 25544U" alone sums to 21 and would give '1'.
char checksumOf(const std::string &line) {
    int sum = 0;
    for (char c : line.substr(0, 68)) sum += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
    return static_cast<char>('0' + sum % 10);
}

TEST(TleExport, NamesTheFaultOfBadElements) {
    const Elements good = readOrbitTable().satellites[2];
    const BadElements cases[] = {
        {"a line one short", 2, 69, "", false, TWOSTAR_ORBIT_LINE_LENGTH, 2},
        {"a line one long", 1, 69, "45", false, TWOSTAR_ORBIT_LINE_LENGTH, 1},
        {"a digit changed", 2, 10, "2", false, TWOSTAR_ORBIT_CHECKSUM, 2},
        {"a bad exponent", 1, 60, "x3", true, TWOSTAR_ORBIT_FIELD, 1},
        {"a letter in the eccentricity", 2, 28, "O", true, TWOSTAR_ORBIT_FIELD, 2},
        {"lines swapped in number", 1, 1, "2", true, TWOSTAR_ORBIT_FIELD, 1},
        {"another satellite", 2, 3, "25545", true, TWOSTAR_ORBIT_FIELD, 2},
    };
    const double at = 1798113600;
    for (const BadElements &c : cases) {
        std::string lines[2] = {good.line1, good.line2};
        std::string &line = lines[c.line - 1];
        // Overwrites in place, so the length stays unless the text runs past the end: "45" at
        // column 69 gives 70 characters. The min keeps substr from throwing there, as 68 + 2 is
        // beyond the size of 69.
        line = line.substr(0, c.column - 1) + c.text + line.substr(std::min(line.size(), c.column - 1 + std::strlen(c.text)));
        // Its empty text changes nothing above, so the last character is removed here.
        if (c.what == std::string("a line one short")) line.pop_back();
        // Index 68 is column 69. It must come after the overwrite, since the sum covers the
        // changed field.
        if (c.fixChecksum) line[68] = checksumOf(line);
        OrbitState state;
        TwoStar_TLE(lines[0].c_str(), lines[1].c_str(), &at, 1, nullptr, &state);
        EXPECT_EQ(state.status, c.status) << c.what << ": " << TwoStar_NAME(TWOSTAR_STATUS_ORBIT, state.status);
        EXPECT_EQ(state.line, c.faultLine) << c.what;
        EXPECT_EQ(state.state.x, 0) << c.what;
    }
}

TEST(TleExport, RefusesInstantsBefore1957FarFromTheEpochOrNotFiniteOneByOne) {
    const Elements geo = readOrbitTable().satellites[0];  // epoch 2026-12-24 12:00 UTC
    const double epoch = 1798113600, day = 86400;
    // Good instants stand first and last, so a refusal in between must not spill into its
    // neighbours. The second is one second before 1957 and also far from the epoch: the earlier
    // limit is the one reported. The last, at 29 days, is still accepted while 30.5 days is
    // refused on either side.
    const double at[] = {epoch, -410227201, epoch + 30.5 * day, epoch - 30.5 * day, NAN, epoch + 29 * day};
    const int expected[] = {TWOSTAR_ORBIT_OK,       TWOSTAR_ORBIT_BEFORE_1957,   TWOSTAR_ORBIT_FAR_FROM_EPOCH,
                            TWOSTAR_ORBIT_FAR_FROM_EPOCH, TWOSTAR_ORBIT_INVALID_INPUT, TWOSTAR_ORBIT_OK};
    OrbitState states[6];
    TwoStar_TLE(geo.line1.c_str(), geo.line2.c_str(), at, 6, nullptr, states);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(states[i].status, expected[i]) << i << ": " << TwoStar_NAME(TWOSTAR_STATUS_ORBIT, states[i].status);
    // Distance from the Earth's axis in metres, which for a geostationary orbit is about 42164 km
    // whatever its longitude.
    EXPECT_GT(std::hypot(states[0].state.x, states[0].state.y), 4.2e7);
}

TEST(OrbitExports, RefuseInvalidCallsInEveryRecord) {
    const Elements geo = readOrbitTable().satellites[0];
    const double at[2] = {1798113600, 1798117200};
    // One component is bad in each, the others zero, so every component has to be checked on its
    // own.
    const EarthOrientation bad[] = {{1.0, 0, 0}, {0, NAN, 0}, {0, 0, -1.5}};
    OrbitState states[2];
    auto expectInvalid = [&](const char *what) {
        for (const OrbitState &s : states) EXPECT_EQ(s.status, TWOSTAR_ORBIT_INVALID_INPUT) << what;
    };
    for (const EarthOrientation &orientation : bad) {
        TwoStar_TLE(geo.line1.c_str(), geo.line2.c_str(), at, 2, &orientation, states);
        expectInvalid("TLE orientation");
        TwoStar_OEM(readTestData("geo_gcrf.oem").c_str(), at, 2, &orientation, states);
        expectInvalid("OEM orientation");
    }
    TwoStar_TLE(nullptr, geo.line2.c_str(), at, 2, nullptr, states);
    expectInvalid("no line 1");
    TwoStar_TLE(geo.line1.c_str(), geo.line2.c_str(), nullptr, 2, nullptr, states);
    expectInvalid("no instants");
    TwoStar_OEM(nullptr, at, 2, nullptr, states);
    expectInvalid("no message");
    // Nothing is expected of the records after these two calls; they only have to return with a
    // count that is negative or zero, the second even without an output array.
    TwoStar_TLE(geo.line1.c_str(), geo.line2.c_str(), at, -1, nullptr, states);  // nothing to write
    TwoStar_OEM(nullptr, at, 0, nullptr, nullptr);
}

// The message's faults reach the caller with the line they are on.
TEST(OemExport, GivesEveryInstantTheMessagesFaultAndLine) {
    std::string text = readTestData("geo_gcrf.oem");
    // The new time has the same 23 characters, so no line moves. If the data lacks the old time,
    // replace throws instead of leaving the message sound.
    text.replace(text.find("2026-12-24T12:30:00.000"), 23, "2026-12-24T12:15:00.000");
    const double at[2] = {1798113600, 1798117200};
    OrbitState states[2];
    TwoStar_OEM(text.c_str(), at, 2, nullptr, states);
    for (const OrbitState &s : states) {
        EXPECT_EQ(s.status, TWOSTAR_ORBIT_UNSORTED);
        // Counted in the data file from its top: adding or removing a header line there changes
        // this number.
        EXPECT_EQ(s.line, 21);
    }
    EXPECT_STREQ(TwoStar_NAME(TWOSTAR_STATUS_ORBIT, TWOSTAR_ORBIT_UNSORTED), "unsorted");
    // Relies on TWOSTAR_ORBIT_OUTSIDE_SPAN being the highest status; one added after it has to
    // take its place here.
    EXPECT_STREQ(TwoStar_NAME(TWOSTAR_STATUS_ORBIT, TWOSTAR_ORBIT_OUTSIDE_SPAN + 1), "unknown");
}

}  // namespace
