// The plausibility check: each first-day mistake applied to a good
// measurement gives its own finding with its numbers, a good measurement
// none; the reachable differences enclose the surface; the sentences; the
// buffer contract of both exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "check/plausibility.h"
#include "check/reach.h"
#include "geodesy/constants.h"
#include "models/vector3.h"
#include "models/visibility.h"
#include "support/drift.h"
#include "support/standard_scenarios.h"
#include "twostar.h"

namespace twostar::testing {
namespace {

// Drives the plausibility check and its sentence writer through their exported functions. Most
// tests take a known scenario, alter a copy of its measurement, run it through check() and compare
// the codes found, in order, with the expected ones as a single string from listed(). The expected
// limits on time and frequency differences come from the library's own span functions, and a
// separate test holds those spans against a dense grid over the Earth's surface. The last tests
// fix what callers of the two functions rely on: how much is written for a given capacity, what is
// returned, and what null pointers do.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Inside a test body Setup names GoogleTest's trap for a misspelt SetUp.
using ScenarioSetup = Setup;

constexpr int kError = TWOSTAR_SEVERITY_ERROR, kWarning = TWOSTAR_SEVERITY_WARNING;

// The count starts at -1, so a call that leaves it unwritten fails the expectation; the max then
// keeps the returned range valid. The array has a slot for TWOSTAR_CHECK_MAX_FINDINGS findings, so
// the list is not cut short. A null emitter checks the measurement alone.
std::vector<CheckFinding> check(const Measurement &m, const GeoPoint *emitter) {
    CheckFinding findings[TWOSTAR_CHECK_MAX_FINDINGS];
    int count = -1;
    TwoStar_CHECK(&m, emitter, findings, TWOSTAR_CHECK_MAX_FINDINGS, &count);
    EXPECT_GE(count, 0);
    return {findings, findings + std::max(count, 0)};
}

// The buffer must stay longer than the longest sentence: TwoStar_EXPLAIN cuts what does not fit,
// and comparisons would then see the cut text.
std::string explained(const CheckFinding &f) {
    char text[1024];
    TwoStar_EXPLAIN(&f, text, sizeof text);
    return text;
}

// A space follows each name, the last one too, so expected strings end in a space and no findings
// give the empty string.
std::string listed(const std::vector<CheckFinding> &findings) {
    std::string s;
    for (const CheckFinding &f : findings) s += std::string(TwoStar_NAME(TWOSTAR_STATUS_CHECK, f.code)) + " ";
    return s;
}

double radiusOf(const SatState &s) { return std::hypot(s.x, s.y, s.z); }
// sqrt(2 mu / r): about 4348 m/s at the geostationary radius of 42164 km. It depends on the
// position alone, so the value for the good satellite also serves for one whose velocity was
// altered.
double escapeSpeed(const SatState &s) { return std::sqrt(2 * kGravitationalParameter / radiusOf(s)); }
// omega x r with the rotation along the z axis, hence no z component. In the equatorial plane at
// 42164 km it is about 3075 m/s.
EcefVector coRotation(const SatState &s) { return {-kEarthRotationRate * s.y, kEarthRotationRate * s.x, 0}; }

// The speed in space a velocity taken as Earth-fixed gives: |v + omega x r|.
double inertialSpeed(const SatState &s) {
    const EcefVector w = coRotation(s);
    return std::hypot(s.vx + w.x, s.vy + w.y, s.vz + w.z);
}

// What the surface reaches for a measurement's geometry, seconds and hertz.
Span timeSpanOf(const Measurement &m) {
    return timeDifferenceSpan(makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite));
}
Span frequencySpanOf(const Measurement &m) {
    // Unlike the time span this one needs the carriers, because a Doppler shift grows in
    // proportion to its carrier. It therefore holds only for measurements with the same carriers
    // and geometry.
    return frequencyDifferenceSpan(makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite), m.fUpTarget,
                                   m.fDownTarget, m.fUpRef, m.fDownRef);
}

// Must stay above kGoodMeasurement, which is built from it: objects at namespace scope in one file
// are initialised from top to bottom.
const Scenario kGood = wideCrossing();
const Measurement kGoodMeasurement = measurementOf(kGood, {1e-7, 1e-2, 50, 0.02});

// Satellites 2.5 degrees apart east of satLon with the standard drift, the
// second station beside the first.
ScenarioSetup region(double satLon, const GeoPoint &station, const GeoPoint &refSite, const GeoPoint &emitter) {
    ScenarioSetup u;
    // velocityOf reads the default satellite before the assignment replaces it, so the default
    // velocity carries over to the new longitude.
    u.sat1 = geostationary(satLon, velocityOf(u.sat1));
    u.sat2 = geostationary(satLon + 2.5, velocityOf(u.sat2));
    u.station1 = station;
    // A tenth of a degree away in both directions, for example (-80.6, 28.4) gives (-80.7, 28.5),
    // so the second station sees nearly the same sky as the first.
    u.station2 = {station.lon - 0.1, station.lat + 0.1, station.height};
    u.refSite = refSite;
    u.emitter = emitter;
    return u;
}

// Stations in Florida and Beijing.
const ScenarioSetup kAmericas = region(-100, {-80.6, 28.4, 5}, {-77.0, 38.9, 20}, {-90, 30, 0});
const ScenarioSetup kAsia = region(100, {116.4, 39.9, 50}, {121.5, 31.2, 5}, {105, 30, 0});

// Guards against false alarms: a limit set too tight would show here first. Scenarios run with the
// emitter and without it, since the emitter adds checks of its own.
TEST(Check, AGoodMeasurementHasNoFinding) {
    const DriftingPass pass;
    const Scenario scenarios[] = {wideCrossing(),         shallowCrossing(),      mirrorSolution(),
                                  makeScenario(kAmericas), makeScenario(kAsia), pass.at(0), pass.at(6)};
    for (const Scenario &s : scenarios) {
        // The all-zero set shows that a sigma of 0 is valid; the table of mistakes holds the
        // negative and the NaN one that are not.
        for (const ErrorSigmas &sigmas : {ErrorSigmas{0, 0, 0, 0}, ErrorSigmas{2e-7, 5e-3, 50, 0.02}}) {
            const Measurement m = measurementOf(s, sigmas);
            EXPECT_EQ(listed(check(m, &s.emitter)), "") << s.emitter.lon << " " << s.emitter.lat;
            EXPECT_EQ(listed(check(m, nullptr)), "");
        }
    }
}

// One finding as it should come back. fitsAs is the power of ten that brings the value within its
// limits: 42164 with fitsAs 3 means 42164 * 1e3 = 4.2164e7. 0 means that no unit is suggested. For
// the findings on numbers that are not finite, value counts the bad numbers and limit is the size
// of the group.
struct Expected {
    int code, severity;
    double value, limit;
    int fitsAs;
};

// make alters copies of the good measurement and its emitter. expected must be in the order in
// which the check reports, since the test pairs the two lists by index.
struct Mistake {
    const char *what;
    std::function<void(Measurement &, GeoPoint &emitter)> make;
    std::vector<Expected> expected;
};

// Velocities stay as they are. At 1e-3 the satellites lie 42 km from the Earth's centre, below the
// horizon of any site on the ground, yet the table expects only the radius findings: a wrong
// position must not set off the checks built on it.
void scaleSatellitePositions(Measurement &m, double factor) {
    for (SatState *s : {&m.sat1, &m.sat2}) {
        s->x *= factor;
        s->y *= factor;
        s->z *= factor;
    }
}

// Turns an Earth-fixed velocity into the inertial one of the same motion, the mistake of a user
// who copies velocities from an inertial ephemeris.
void addCoRotation(SatState &s) {
    const EcefVector w = coRotation(s);
    s.vx += w.x;
    s.vy += w.y;
    s.vz += w.z;
}

// The frequency differences stay in hertz. Carriers a million times too small would shrink the
// reachable span alike and leave the difference outside it, but the table expects only the carrier
// findings, so the span is not judged with rejected carriers.
void scaleCarriers(Measurement &m, double factor) {
    for (double *f : {&m.fUpTarget, &m.fDownTarget, &m.fUpRef, &m.fDownRef}) *f *= factor;
}

// Built at run time because many expected numbers depend on the good geometry. The entries outlive
// this function, so the lambdas that use its locals capture them by copy with [=]; a capture by
// reference would dangle.
std::vector<Mistake> mistakes() {
    const Measurement &g = kGoodMeasurement;
    // Valid for the entries that leave the satellites, sites and carriers alone. An entry that
    // changes those together with a difference would need a span of its own.
    const Span time = timeSpanOf(g), frequency = frequencySpanOf(g);
    // The check judges the target's difference minus the reference's, not either one alone, so an
    // entry that scales both scales this by the same factor.
    const double dto = g.dtoTarget - g.dtoRef, dfo = g.dfoTarget - g.dfoRef;
    Measurement inertial = g;
    // The check adds the co-rotation to what it takes for an Earth-fixed velocity, so here it is
    // counted twice: about 2 * 3075 = 6150 m/s, above the escape speed of about 4348 m/s. Taken as
    // inertial the velocity fits, which is what separates this finding from the plain speed one.
    addCoRotation(inertial.sat1);
    addCoRotation(inertial.sat2);
    // A drift of 5 m/s straight out, in millimetres per second.
    Measurement outward = g;
    // 5000 outward and 3075 of co-rotation at right angles make about 5870 m/s in space. The 5000
    // alone also exceeds 4348 m/s, so reading it as inertial does not help, while a thousandth of
    // it, 5 m/s, fits; hence the speed finding with fitsAs -3.
    outward.sat1.vx = 5000 * g.sat1.x / radiusOf(g.sat1);
    outward.sat1.vy = 5000 * g.sat1.y / radiusOf(g.sat1);
    outward.sat1.vz = 0;
    Measurement tooFast = g;
    // Even read as millimetres per second this is 1e4 m/s, still above the escape speed of about
    // 4348 m/s, so no unit is suggested.
    tooFast.sat2.vz = 1e7;
    const GeoPoint farSide = {-150, 30, 0};
    // Expected elevations come from the same model function the library offers, so these entries
    // test which satellite and site are reported rather than the elevation formula itself.
    const auto elevationOf = [](const GeoPoint &site, const SatState &s) {
        return elevation(site, geoToEcef(site), positionOf(s));
    };
    // Besides the finding it expects, an entry asserts that no other appears. Station 1 is paired
    // with satellite 1 alone, so moving it gives one horizon finding, while the reference site and
    // the emitter need both satellites and give two. A radius of 0 has no fitsAs, as no power of
    // ten changes it. Heights and large sigmas are warnings, the rest errors.
    return {
        {"satellite positions in kilometres", [](Measurement &m, GeoPoint &) { scaleSatellitePositions(m, 1e-3); },
         {{TWOSTAR_CHECK_SAT1_RADIUS, kError, kGeostationaryRadius / 1e3, 6.5e6, 3},
          {TWOSTAR_CHECK_SAT2_RADIUS, kError, kGeostationaryRadius / 1e3, 6.5e6, 3}}},
        {"satellite positions in millimetres", [](Measurement &m, GeoPoint &) { scaleSatellitePositions(m, 1e3); },
         {{TWOSTAR_CHECK_SAT1_RADIUS, kError, kGeostationaryRadius * 1e3, 5e7, -3},
          {TWOSTAR_CHECK_SAT2_RADIUS, kError, kGeostationaryRadius * 1e3, 5e7, -3}}},
        {"a satellite never set", [](Measurement &m, GeoPoint &) { m.sat2 = SatState{}; },
         {{TWOSTAR_CHECK_SAT2_RADIUS, kError, 0, 6.5e6, 0}}},
        {"inertial velocities", [=](Measurement &m, GeoPoint &) { m = inertial; },
         {{TWOSTAR_CHECK_SAT1_INERTIAL_VELOCITY, kError, inertialSpeed(inertial.sat1), escapeSpeed(g.sat1), 0},
          {TWOSTAR_CHECK_SAT2_INERTIAL_VELOCITY, kError, inertialSpeed(inertial.sat2), escapeSpeed(g.sat2), 0}}},
        {"a velocity in millimetres per second", [=](Measurement &m, GeoPoint &) { m = outward; },
         {{TWOSTAR_CHECK_SAT1_SPEED, kError, inertialSpeed(outward.sat1), escapeSpeed(g.sat1), -3}}},
        {"a velocity too fast in any unit", [=](Measurement &m, GeoPoint &) { m = tooFast; },
         {{TWOSTAR_CHECK_SAT2_SPEED, kError, inertialSpeed(tooFast.sat2), escapeSpeed(g.sat2), 0}}},
        {"one satellite given twice", [](Measurement &m, GeoPoint &) { m.sat2 = m.sat1; },
         {{TWOSTAR_CHECK_SATELLITES_COINCIDE, kError, 0, 1e3, 0}}},
        {"a latitude of 95", [](Measurement &m, GeoPoint &) { m.station1.lat = 95; },
         {{TWOSTAR_CHECK_STATION1_LATITUDE, kError, 95, 90, 0}}},
        {"the reference site beyond the south pole", [](Measurement &m, GeoPoint &) { m.refSite.lat = -91; },
         {{TWOSTAR_CHECK_REF_SITE_LATITUDE, kError, -91, -90, 0}}},
        {"the emitter beyond the north pole", [](Measurement &, GeoPoint &e) { e.lat = 95; },
         {{TWOSTAR_CHECK_EMITTER_LATITUDE, kError, 95, 90, 0}}},
        {"a distance from the Earth's centre for a height",
         [](Measurement &m, GeoPoint &) { m.station2.height += 6378137; },
         {{TWOSTAR_CHECK_STATION2_HEIGHT, kWarning, g.station2.height + 6378137, 1e4, 0}}},
        {"a station on the far side of the Earth", [=](Measurement &m, GeoPoint &) { m.station1 = farSide; },
         {{TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_STATION1, kError, elevationOf(farSide, g.sat1), 0, 0}}},
        {"the reference site on the far side", [=](Measurement &m, GeoPoint &) { m.refSite = farSide; },
         {{TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_REF_SITE, kError, elevationOf(farSide, g.sat1), 0, 0},
          {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_REF_SITE, kError, elevationOf(farSide, g.sat2), 0, 0}}},
        {"an emitter that cannot see the satellites", [=](Measurement &, GeoPoint &e) { e = farSide; },
         {{TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_EMITTER, kError, elevationOf(farSide, g.sat1), 0, 0},
          {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_EMITTER, kError, elevationOf(farSide, g.sat2), 0, 0}}},
        {"carriers in megahertz", [](Measurement &m, GeoPoint &) { scaleCarriers(m, 1e-6); },
         {{TWOSTAR_CHECK_CARRIER_UP_TARGET, kError, g.fUpTarget * 1e-6, 1e6, 6},
          {TWOSTAR_CHECK_CARRIER_DOWN_TARGET, kError, g.fDownTarget * 1e-6, 1e6, 6},
          {TWOSTAR_CHECK_CARRIER_UP_REF, kError, g.fUpRef * 1e-6, 1e6, 6},
          {TWOSTAR_CHECK_CARRIER_DOWN_REF, kError, g.fDownRef * 1e-6, 1e6, 6}}},
        // A carrier in kilohertz is found only below 1 GHz: 11.4 GHz is 1.14e7 kHz.
        {"carriers in gigahertz, millihertz and a UHF downlink in kilohertz",
         [](Measurement &m, GeoPoint &) {
             // Three carriers, each with a unit of its own, show that the power is found per
             // carrier; fDownTarget stays good and must not be reported.
             m.fUpTarget *= 1e-9;
             // Passes the upper limit of 1e12 Hz instead of the lower one, so the power is
             // negative.
             m.fUpRef *= 1e3;
             // 400 MHz written in kilohertz: 4e5 is below the lower limit of 1e6, and 4e5 * 1e3 =
             // 4e8 Hz lies within the limits.
             m.fDownRef = 400e3;
         },
         {{TWOSTAR_CHECK_CARRIER_UP_TARGET, kError, g.fUpTarget * 1e-9, 1e6, 9},
          {TWOSTAR_CHECK_CARRIER_UP_REF, kError, g.fUpRef * 1e3, 1e12, -3},
          {TWOSTAR_CHECK_CARRIER_DOWN_REF, kError, 400e3, 1e6, 3}}},
        {"time differences in microseconds",
         [](Measurement &m, GeoPoint &) {
             // The difference is negative, so it leaves the span at its low end and that end is
             // the limit reported. Divided by 1e3 it would still be the value of the milliseconds
             // entry below, out of reach as well, so the power must be -6.
             m.dtoTarget *= 1e6;
             m.dtoRef *= 1e6;
         },
         {{TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, kError, dto * 1e6, time.low, -6}}},
        {"time differences in milliseconds",
         [](Measurement &m, GeoPoint &) {
             m.dtoTarget *= 1e3;
             m.dtoRef *= 1e3;
         },
         {{TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, kError, dto * 1e3, time.low, -3}}},
        {"a frequency difference in millihertz",
         [](Measurement &m, GeoPoint &) {
             // This difference is positive and leaves the span at its high end, so the limit is
             // frequency.high, where the time entries above report time.low.
             m.dfoTarget *= 1e3;
             m.dfoRef *= 1e3;
         },
         {{TWOSTAR_CHECK_FREQUENCY_DIFFERENCE_UNREACHABLE, kError, dfo * 1e3, frequency.high, -3}}},
        {"a time difference no smaller unit brings within reach",
         [](Measurement &m, GeoPoint &) { m.dtoTarget = 1e7; },
         {{TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, kError, 1e7 - g.dtoRef, time.high, 0}}},
        {"a time sigma of 100 meaning nanoseconds",
         [](Measurement &m, GeoPoint &) { m.sigmas.timeDifference = 100; },
         {{TWOSTAR_CHECK_TIME_SIGMA_LARGE, kWarning, 100, time.high - time.low, -6}}},
        {"a frequency sigma in millihertz", [](Measurement &m, GeoPoint &) { m.sigmas.frequencyDifference = 1e4; },
         {{TWOSTAR_CHECK_FREQUENCY_SIGMA_LARGE, kWarning, 1e4, frequency.high - frequency.low, -3}}},
        {"a negative sigma", [](Measurement &m, GeoPoint &) { m.sigmas.satVelocity = -0.02; },
         {{TWOSTAR_CHECK_SIGMAS_INVALID, kError, 1, 4, 0}}},
        // Every group that is not finite, each named; nothing built on it is checked.
        {"numbers that are not finite",
         [](Measurement &m, GeoPoint &e) {
             // One bad number per group, hence the value 1 against the group's size: 3 for a
             // position, velocity or site, 2 for a pair of differences, 4 for carriers and sigmas.
             // Infinities count like NaN.
             m.sat1.y = kNan;
             m.sat2.vz = kInf;
             m.station2.height = kNan;
             m.refSite.lon = -kInf;
             m.dtoRef = kNan;
             m.dfoTarget = kInf;
             m.fDownRef = kNan;
             m.sigmas.timeDifference = kNan;
             e.lat = kNan;
         },
         {{TWOSTAR_CHECK_SAT1_POSITION_NOT_FINITE, kError, 1, 3, 0},
          {TWOSTAR_CHECK_SAT2_VELOCITY_NOT_FINITE, kError, 1, 3, 0},
          {TWOSTAR_CHECK_STATION2_NOT_FINITE, kError, 1, 3, 0},
          {TWOSTAR_CHECK_REF_SITE_NOT_FINITE, kError, 1, 3, 0},
          {TWOSTAR_CHECK_EMITTER_NOT_FINITE, kError, 1, 3, 0},
          {TWOSTAR_CHECK_TIME_DIFFERENCES_NOT_FINITE, kError, 1, 2, 0},
          {TWOSTAR_CHECK_FREQUENCY_DIFFERENCES_NOT_FINITE, kError, 1, 2, 0},
          {TWOSTAR_CHECK_CARRIERS_NOT_FINITE, kError, 1, 4, 0},
          {TWOSTAR_CHECK_SIGMAS_INVALID, kError, 1, 4, 0}}},
        {"a satellite position all NaN", [](Measurement &m, GeoPoint &) { m.sat2.x = m.sat2.y = m.sat2.z = kNan; },
         {{TWOSTAR_CHECK_SAT2_POSITION_NOT_FINITE, kError, 3, 3, 0}}},
        // Several mistakes at once: each its finding, in the order of the codes.
        {"carriers in megahertz, positions in kilometres and a latitude of 95",
         [](Measurement &m, GeoPoint &) {
             // The carriers are spoilt first but reported last: the order of the findings follows
             // the codes, not the order of the changes here.
             scaleCarriers(m, 1e-6);
             scaleSatellitePositions(m, 1e-3);
             m.station2.lat = 95;
         },
         {{TWOSTAR_CHECK_SAT1_RADIUS, kError, kGeostationaryRadius / 1e3, 6.5e6, 3},
          {TWOSTAR_CHECK_SAT2_RADIUS, kError, kGeostationaryRadius / 1e3, 6.5e6, 3},
          {TWOSTAR_CHECK_STATION2_LATITUDE, kError, 95, 90, 0},
          {TWOSTAR_CHECK_CARRIER_UP_TARGET, kError, g.fUpTarget * 1e-6, 1e6, 6},
          {TWOSTAR_CHECK_CARRIER_DOWN_TARGET, kError, g.fDownTarget * 1e-6, 1e6, 6},
          {TWOSTAR_CHECK_CARRIER_UP_REF, kError, g.fUpRef * 1e-6, 1e6, 6},
          {TWOSTAR_CHECK_CARRIER_DOWN_REF, kError, g.fDownRef * 1e-6, 1e6, 6}}},
    };
}

// Runs each entry on fresh copies, so that mistakes do not add up from one entry to the next.
TEST(Check, EachMistakeGivesItsFinding) {
    for (const Mistake &mistake : mistakes()) {
        SCOPED_TRACE(mistake.what);
        Measurement m = kGoodMeasurement;
        GeoPoint emitter = kGood.emitter;
        mistake.make(m, emitter);
        const std::vector<CheckFinding> found = check(m, &emitter);
        std::string expectedNames;
        for (const Expected &e : mistake.expected)
            expectedNames += std::string(TwoStar_NAME(TWOSTAR_STATUS_CHECK, e.code)) + " ";
        // Must be an ASSERT: the loop below indexes expected by the position in found, which is in
        // range only when both lists have the same codes. A failure ends the whole test, so later
        // entries are then not run.
        ASSERT_EQ(listed(found), expectedNames);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const Expected &e = mistake.expected[i];
            SCOPED_TRACE(explained(found[i]));
            EXPECT_EQ(found[i].severity, e.severity);
            // A relative tolerance, with fabs because values such as the latitude -91 are
            // negative. Where 0 is expected, as for coinciding satellites, the tolerance is 0 too
            // and the value must be exact.
            EXPECT_NEAR(found[i].value, e.value, 1e-12 * std::fabs(e.value));
            EXPECT_NEAR(found[i].limit, e.limit, 1e-12 * std::fabs(e.limit));
            EXPECT_EQ(found[i].fitsAs, e.fitsAs);
        }
    }
}

// The inputs the fix is given when a velocity is inertial: it still finds a
// point, far from the emitter; the check is what tells.
TEST(Check, InertialVelocitiesFixConfidentlyWrongButAreFound) {
    Measurement m = kGoodMeasurement;
    addCoRotation(m.sat1);
    addCoRotation(m.sat2);
    FixReport report{};
    TwoStar_FIX(&m, nullptr, &report);
    // The test shows something only while the fix still succeeds on bad input. Without a point
    // there would be no wrong answer to warn about, and the distance below would mean nothing.
    ASSERT_EQ(report.primary.status, TWOSTAR_FIX_FOUND) << "the scenario no longer shows the fault";
    EXPECT_GT(planeDistance(report.primary.point, kGood.emitter), 1.0);
    EXPECT_EQ(listed(check(m, nullptr)), "sat1InertialVelocity sat2InertialVelocity ");
}

// A swapped longitude and latitude puts a site where the satellites cannot
// be seen, or beyond a pole, wherever the site lies far from the satellites'
// longitude.
TEST(Check, ASwappedLongitudeAndLatitudeIsFound) {
    struct Case {
        const char *what;
        ScenarioSetup setup;
        // A pointer to member picks which site of the scenario is swapped, so that one loop serves
        // the stations, the reference site and the emitter.
        GeoPoint Scenario::*site;
        const char *found;
    };
    // The two regions lead to different findings. Florida's -80.6 is still a legal latitude, so
    // the swapped station lands near the south pole and only the horizon gives it away. Beijing's
    // 116.4 and the emitter's 105 exceed 90 as latitudes and are caught as such, with no horizon
    // finding added.
    const Case cases[] = {
        {"a station in Florida", kAmericas, &Scenario::station1, "sat1BelowHorizonOfStation1 "},
        {"the reference site in Washington", kAmericas, &Scenario::refSite,
         "sat1BelowHorizonOfRefSite sat2BelowHorizonOfRefSite "},
        {"a station in Beijing", kAsia, &Scenario::station1, "station1Latitude "},
        {"the emitter", kAsia, &Scenario::emitter, "emitterLatitude "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built from the correct sites; the swap comes after this and before the measurement is
        // taken from the scenario.
        Scenario s = makeScenario(c.setup);
        std::swap((s.*c.site).lon, (s.*c.site).lat);
        EXPECT_EQ(listed(check(measurementOf(s), &s.emitter)), c.found);
    }
}

// A frequency difference 10 kHz off: the fix gives no line and says only
// that; the check says what no point of the Earth gives.
TEST(Check, AFrequencyDifferenceTheFixFindsNoLineForIsUnreachable) {
    const Measurement m = measurementOf(noCrossing());
    const std::vector<CheckFinding> found = check(m, nullptr);
    ASSERT_EQ(listed(found), "frequencyDifferenceUnreachable ");
    // Exact equality is meant: the check and this test compute the span with the same functions
    // from the same inputs. The high end is the one reported because the difference lies above it.
    EXPECT_EQ(found[0].limit, frequencySpanOf(m).high);
}

// Every value over a dense grid of the surface lies within the span, and the
// span is no more than a little wider for geostationary satellites.
TEST(Check, TheReachableSpansEncloseTheSurface) {
    ScenarioSetup fast;  // drifting by tens of metres per second, inclined
    fast.sat1 = geostationary(10.0, {30, -45, 60}, 3);
    fast.sat2 = geostationary(14.0, {-25, 40, -55}, -2);
    ScenarioSetup low;  // satellites near the Earth: the gradient bound is weak
    // A radius of 7.0e6 m is only some 620 km above the ground, so the differences change quickly
    // from one surface point to the next. Visibility plays no part, since the spans cover the
    // whole surface.
    low.sat1 = {7.0e6, 0, 0, 0, 7000, 1500};
    low.sat2 = {6.9e6, 1.0e6, 0, -1000, 6900, 0};
    low.station1 = low.station2 = low.refSite = {5, 5, 0};
    struct Case {
        const char *what;
        Measurement m;
        double widening;  // at most this fraction of the dense span each side
    };
    // An infinite widening turns the tightness limits off for the low satellites, where just the
    // enclosure is required.
    const Case cases[] = {{"wide crossing", kGoodMeasurement, 0.12},
                          {"mirror", measurementOf(mirrorSolution()), 0.12},
                          {"fast and inclined", measurementOf(makeScenario(fast)), 0.12},
                          {"low", measurementOf(makeScenario(low)), kInf}};
    constexpr double kDenseStep = 0.5;  // degrees
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Geometry g = makeGeometry(c.m.sat1, c.m.sat2, c.m.station1, c.m.station2, c.m.refSite);
        // With both measured differences 0 the residual is the modelled difference itself. The
        // time residual is in metres and is divided by the speed of light below; the frequency one
        // is already in hertz.
        const TdoaResidual time(g, 0, 0);
        const FdoaResidual frequency(g, 0, 0, c.m.fUpTarget, c.m.fDownTarget, c.m.fUpRef, c.m.fDownRef);
        // An empty interval, low above high, so that the first grid point sets both ends.
        Span dt = {kInf, -kInf}, df = {kInf, -kInf};
        // 0.5 is exact in binary, so the steps add up without error and reach latitude 90: both
        // poles are included. Longitude stops before 180, which is the same meridian as -180. That
        // makes 361 * 720 points.
        for (double lat = -90; lat <= 90; lat += kDenseStep)
            for (double lon = -180; lon < 180; lon += kDenseStep) {
                const EcefVector e = geoToEcef({lon, lat, 0});
                const double t = time(e) / kSpeedOfLight, f = frequency(e);
                dt = {std::min(dt.low, t), std::max(dt.high, t)};
                df = {std::min(df.low, f), std::max(df.high, f)};
            }
        for (const auto &[name, dense, bound] : {std::tuple{"time", dt, timeSpanOf(c.m)},
                                                 std::tuple{"frequency", df, frequencySpanOf(c.m)}}) {
            SCOPED_TRACE(name);
            // The grid can miss an extreme between its points, so its span is at most as wide as
            // the true one. A bound inside it is therefore certainly wrong.
            EXPECT_LE(bound.low, dense.low);
            EXPECT_GE(bound.high, dense.high);
            const double width = dense.high - dense.low;
            // Keeps the bound useful, since an endlessly wide span would enclose everything and
            // find nothing. With a dense width of 0.04 s, for example, 0.12 allows 0.0048 s on
            // each side.
            EXPECT_LE(dense.low - bound.low, c.widening * width);
            EXPECT_LE(bound.high - dense.high, c.widening * width);
        }
    }
}

TEST(Check, CapacityCountAndNullPointers) {
    Measurement m = kGoodMeasurement;
    scaleCarriers(m, 1e-6);  // four findings
    const std::vector<CheckFinding> all = check(m, nullptr);
    ASSERT_EQ(all.size(), 4u);
    // Negative and zero capacities, fewer slots than findings, exactly as many, and more.
    for (int capacity : {-3, 0, 1, 3, 4, 10}) {
        SCOPED_TRACE(capacity);
        CheckFinding buffer[12];
        // Fills buffer and reference with the same byte pattern, so a write beyond the allowed
        // slots shows up as a difference.
        std::memset(buffer, 0xA5, sizeof buffer);
        CheckFinding untouched;
        std::memset(&untouched, 0xA5, sizeof untouched);
        int count = -1;
        TwoStar_CHECK(&m, nullptr, buffer, capacity, &count);
        // The count is of what was found, not of what was written, whatever the capacity. A caller
        // can thus tell that the list was cut and how large a buffer it needs.
        EXPECT_EQ(count, 4);
        const int written = std::clamp(capacity, 0, 4);
        for (int i = 0; i < 12; ++i) {
            if (i < written)
                EXPECT_EQ(std::memcmp(&buffer[i], &all[i], sizeof untouched), 0) << i;
            else
                EXPECT_EQ(std::memcmp(&buffer[i], &untouched, sizeof untouched), 0) << i;
        }
    }
    int count = -1;
    // A null buffer is allowed even with a positive capacity: nothing is written and the count
    // still comes back.
    TwoStar_CHECK(&m, nullptr, nullptr, 10, &count);
    EXPECT_EQ(count, 4);
    CheckFinding first{};
    TwoStar_CHECK(&m, nullptr, &first, 1, nullptr);
    EXPECT_EQ(first.code, TWOSTAR_CHECK_CARRIER_UP_TARGET);

    // Zeroed first, and 0 is no finding code, so none[1].code == 0 shows that the second slot was
    // left alone.
    CheckFinding none[2] = {};
    TwoStar_CHECK(nullptr, &kGood.emitter, none, 2, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(none[0].code, TWOSTAR_CHECK_NULL_MEASUREMENT);
    EXPECT_EQ(none[0].severity, kError);
    EXPECT_EQ(none[1].code, 0);
    // With nowhere to report to the call must simply return; surviving it is the whole test.
    TwoStar_CHECK(nullptr, nullptr, nullptr, 0, nullptr);
}

TEST(Explain, SentencesWithTheirNumbersAndUnits) {
    struct Case {
        CheckFinding finding;
        const char *sentence;
    };
    // Numbers are written with five significant digits: 42164.172 becomes 42164, and as kilometres
    // 42164.172 * 1e3 becomes 4.2164e7. The wording follows the side of the limit: 42164 below
    // 6.5e6 is "closer than", 1e300 above 5e7 is "farther than". The last sentence spells out 43,
    // one past the highest code, and has to change when a code is added.
    const Case cases[] = {
        {{TWOSTAR_CHECK_SAT1_RADIUS, kError, 42164.172, 6.5e6, 3},
         "Satellite positions in metres expected: satellite 1 lies 42164 m from the Earth's centre, closer than "
         "6.5e6 m; as kilometres (4.2164e7 m) it fits."},
        {{TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, kError, 2300, 0.021, -6},
         "A time difference dtoTarget - dtoRef no emitter on the Earth can give: 2300 s, but no point of the "
         "surface gives more than 0.021 s with these satellites and this reference site; as microseconds "
         "(0.0023 s) it fits."},
        {{TWOSTAR_CHECK_FREQUENCY_DIFFERENCE_UNREACHABLE, kError, -4476.4, -9.9622, 0},
         "A frequency difference dfoTarget - dfoRef no emitter on the Earth can give: -4476.4 Hz, but no point "
         "of the surface gives less than -9.9622 Hz with these satellites and this reference site."},
        {{TWOSTAR_CHECK_CARRIER_UP_TARGET, kError, 14250, 1e6, 6},
         "Carriers in hertz expected: the target's uplink carrier fUpTarget is 14250 Hz, below 1e6 Hz; as "
         "megahertz (1.425e10 Hz) it fits."},
        {{TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_STATION2, kError, -12.34567, 0, 0},
         "No signal passes between a site and a satellite below its horizon: seen from station 2, satellite 2 "
         "stands at -12.346 degrees elevation, below 0 degrees (longitude and latitude swapped, or the wrong "
         "satellite?)."},
        {{TWOSTAR_CHECK_EMITTER_HEIGHT, kWarning, -5000, -1000, 0},
         "Heights in metres above the ellipsoid expected: the emitter's height is -5000 m, lower than -1000 m, "
         "where no site on the ground lies (a distance from the Earth's centre, or another unit?)."},
        {{TWOSTAR_CHECK_CARRIERS_NOT_FINITE, kError, 2, 4, 0},
         "Every number must be finite: the carriers (fUpTarget, fDownTarget, fUpRef, fDownRef), 2 of 4 NaN or "
         "infinite."},
        {{TWOSTAR_CHECK_SAT1_SPEED, kError, 5870.4, 4348.2, -3},
         "Satellite velocities in metres per second expected: as an Earth-fixed one, satellite 1's velocity "
         "would move it at 5870.4 m/s in space, faster than the escape speed at its radius (4348.2 m/s), and it "
         "is too fast as an inertial one too; as millimetres per second (5.8704 m/s) it fits."},
        // A power without a unit name, or a unit without one, says nothing of a fit.
        {{TWOSTAR_CHECK_STATION1_LATITUDE, kError, 95, 90, 3},
         "Latitudes within -90 .. 90 degrees expected: station 1's latitude is 95 degrees, beyond 90 degrees "
         "(longitude and latitude swapped?)."},
        {{TWOSTAR_CHECK_SAT2_RADIUS, kError, 1e300, 5e7, 5},
         "Satellite positions in metres expected: satellite 2 lies 1e300 m from the Earth's centre, farther "
         "than 5e7 m."},
        {{0, kError, 0, 0, 0}, "Unknown finding code 0: no TWOSTAR_CHECK_* code has it."},
        {{TWOSTAR_CHECK_MAX_FINDINGS + 1, kError, 0, 0, 0},
         "Unknown finding code 43: no TWOSTAR_CHECK_* code has it."},
    };
    for (const Case &c : cases) EXPECT_EQ(explained(c.finding), c.sentence);
    char text[128];
    const int length = TwoStar_EXPLAIN(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "No finding to explain: the finding pointer is null.");
    // The return value equals strlen only because the whole sentence fits in the buffer; when it
    // is cut, the return value is the larger.
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
}

// As snprintf: the whole length back, what fits written, always the NUL.
TEST(Explain, TruncatesToTheBuffer) {
    const CheckFinding f = {TWOSTAR_CHECK_SAT1_RADIUS, kError, 42164.172, 6.5e6, 3};
    const std::string whole = explained(f);
    // The last two sizes straddle the exact fit: whole.size() loses one character to the NUL, and
    // one more byte holds everything.
    for (int size : {-1, 0, 1, 2, 10, static_cast<int>(whole.size()), static_cast<int>(whole.size()) + 1}) {
        SCOPED_TRACE(size);
        char text[256];
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(TwoStar_EXPLAIN(&f, text, size), static_cast<int>(whole.size()));
        // With no room even for the NUL the buffer must stay untouched, so it cannot be read as a
        // string here.
        if (size < 1) {
            EXPECT_EQ(text[0], '#');
            continue;
        }
        // One byte goes to the NUL: size 10 keeps 9 characters, size 1 keeps none.
        const std::size_t kept = std::min<std::size_t>(size - 1, whole.size());
        EXPECT_EQ(std::string(text), whole.substr(0, kept));
        // text[kept] is the NUL, so the byte after it must still hold the fill. This needs text to
        // stay at least two bytes longer than the sentence.
        EXPECT_EQ(text[kept + 1], '#');
    }
    EXPECT_EQ(TwoStar_EXPLAIN(&f, nullptr, 100), static_cast<int>(whole.size()));
}

// A gap or slip in the code table shows here: every code a distinct name and
// a sentence with every field filled in.
TEST(Explain, EveryCodeHasItsNameAndSentence) {
    std::set<std::string> names;
    // Relies on the codes running from 1 to TWOSTAR_CHECK_MAX_FINDINGS without a gap; a number
    // with no entry would come back as "unknown".
    for (int code = 1; code <= TWOSTAR_CHECK_MAX_FINDINGS; ++code) {
        SCOPED_TRACE(code);
        const std::string name = TwoStar_NAME(TWOSTAR_STATUS_CHECK, code);
        EXPECT_NE(name, "unknown");
        EXPECT_TRUE(names.insert(name).second) << name;
        // The numbers are arbitrary and need not suit the code, since only the form of the
        // sentence is examined.
        const std::string sentence = explained({code, kError, 1.5, 2, 3});
        // These characters belong to the sentence templates, so one left in the result means a
        // field or a choice was not filled in.
        EXPECT_EQ(sentence.find_first_of("{}|"), std::string::npos) << sentence;
        // The cast is needed because isupper is undefined for a negative char.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(sentence.front()))) << sentence;
        EXPECT_EQ(sentence.back(), '.') << sentence;
    }
    struct Case {
        int code;
        const char *name;
    };
    // Names that are distinct could still be shifted by one against their codes; comparing a few
    // from across the table with literal names catches that. The codes just outside the range at
    // both ends must give "unknown".
    for (const Case c : {Case{TWOSTAR_CHECK_NULL_MEASUREMENT, "nullMeasurement"},
                         Case{TWOSTAR_CHECK_SAT1_RADIUS, "sat1Radius"},
                         Case{TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_REF_SITE, "sat2BelowHorizonOfRefSite"},
                         Case{TWOSTAR_CHECK_FREQUENCY_SIGMA_LARGE, "frequencySigmaLarge"}, Case{0, "unknown"},
                         Case{TWOSTAR_CHECK_MAX_FINDINGS + 1, "unknown"}})
        EXPECT_STREQ(TwoStar_NAME(TWOSTAR_STATUS_CHECK, c.code), c.name);
}

}  // namespace
}  // namespace twostar::testing
