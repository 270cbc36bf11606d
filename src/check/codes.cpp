/*
 * Holds the one table that ties each finding code to its name, severity, unit and sentence. Checks
 * build their findings through findingOf, which takes the severity from the table; explain later
 * looks the same entry up with entryOf and fills in the sentence's fields. Lookup is by position,
 * so the table must follow the numbering of the codes, which is asserted at compile time.
 */
#include "check/codes.h"

#include <cmath>
#include <iterator>

namespace twostar {

namespace {

constexpr int kWarning = TWOSTAR_SEVERITY_WARNING, kError = TWOSTAR_SEVERITY_ERROR;

constexpr const char *kNullMeasurement = "No measurement to check: the measurement pointer is null.";
// For the finiteness and sigma codes the value is how many numbers failed and the limit how many
// were tested. One NaN in satellite 1's position gives value 1 and limit 3, written as "1 of 3".
constexpr const char *kNotFinite = "Every number must be finite: {subject}, {value} of {limit} NaN or infinite.";
constexpr const char *kSigmasInvalid =
    "Standard deviations must be finite and not negative: {subject}, {value} of {limit} are not.";
// The limit is whichever bound was broken, and the word pair follows from comparing the value with
// it. A radius of 42164 below the lower bound, with fitsAs 3, reads "42164 m from the Earth's
// centre, closer than" that bound and ends with "; as kilometres (4.2164e7 m) it fits".
constexpr const char *kRadius =
    "Satellite positions in metres expected: {subject} lies {value} from the Earth's centre, "
    "{closer|farther} than {limit}{fit}.";
// The value is the length of the velocity plus the Earth's co-rotation at that position, not of
// the velocity as given. A geostationary satellite's inertial 3.07 km/s gets its co-rotation added
// a second time, about 6.15 km/s against an escape speed of about 4.35 km/s. There is no {fit}
// here, as velocityFinding tries no other unit for this code.
constexpr const char *kInertialVelocity =
    "Earth-fixed satellite velocities expected: as an Earth-fixed one, {subject} would move it at {value} "
    "in space, faster than the escape speed at its radius ({limit}), but as an inertial velocity it fits "
    "(near geostationary an inertial velocity is about 3.07 km/s, an Earth-fixed one metres per second).";
// Used when the velocity is too fast under both readings; velocityFinding gives at most one of the
// two velocity codes for a satellite.
constexpr const char *kSpeed =
    "Satellite velocities in metres per second expected: as an Earth-fixed one, {subject} would move it "
    "at {value} in space, faster than the escape speed at its radius ({limit}), and it is too fast as an "
    "inertial one too{fit}.";
// The same state given twice has a distance of 0 and reads "lie 0 m apart".
constexpr const char *kCoincide =
    "Two separate satellites expected: {subject} lie {value} apart, closer than {limit} "
    "(one state given twice?).";
// The limit carries the sign of the side that was passed: a latitude of -120 is reported against
// the negative bound.
constexpr const char *kLatitude =
    "Latitudes within -90 .. 90 degrees expected: {subject} is {value}, beyond {limit} "
    "(longitude and latitude swapped?).";
constexpr const char *kHeight =
    "Heights in metres above the ellipsoid expected: {subject} is {value}, {lower|higher} than {limit}, "
    "where no site on the ground lies (a distance from the Earth's centre, or another unit?).";
// The subject is a whole clause ending in "stands", so that the elevation can follow it. The limit
// is always 0: at -3.2 the sentence reads "at -3.2 degrees elevation, below 0 degrees".
constexpr const char *kBelowHorizon =
    "No signal passes between a site and a satellite below its horizon: {subject} at {value} elevation, "
    "below {limit} (longitude and latitude swapped, or the wrong satellite?).";
// A carrier of 14.25 with fitsAs 9 is called below the limit, and the sentence ends with "; as
// gigahertz (1.425e10 Hz) it fits".
constexpr const char *kCarrier = "Carriers in hertz expected: {subject} is {value}, {below|above} {limit}{fit}.";
// The article stands in the sentence, so the subjects used with it are bare nouns such as "time
// difference dtoTarget - dtoRef".
constexpr const char *kUnreachable =
    "A {subject} no emitter on the Earth can give: {value}, but no point of the surface gives "
    "{less|more} than {limit} with these satellites and this reference site{fit}.";
constexpr const char *kSigmaLarge =
    "A standard deviation wider than all the Earth allows: {subject} is {value}, more than the whole span "
    "of reachable differences ({limit}){fit}.";

// Row n describes code n. The unit must be the one the check passes its value and limit in, since
// nothing converts them later; Count prints no symbol. Warnings are the site heights and the wide
// sigmas, all else is an error. A subject has to read well inside its sentence, so the two are
// best changed together.
constexpr CodeEntry kEntries[] = {
    {TWOSTAR_CHECK_NULL_MEASUREMENT, "nullMeasurement", kError, Unit::Count, kNullMeasurement, ""},
    {TWOSTAR_CHECK_SAT1_POSITION_NOT_FINITE, "sat1PositionNotFinite", kError, Unit::Count, kNotFinite,
     "satellite 1's position (sat1.x, y, z)"},
    {TWOSTAR_CHECK_SAT1_VELOCITY_NOT_FINITE, "sat1VelocityNotFinite", kError, Unit::Count, kNotFinite,
     "satellite 1's velocity (sat1.vx, vy, vz)"},
    {TWOSTAR_CHECK_SAT2_POSITION_NOT_FINITE, "sat2PositionNotFinite", kError, Unit::Count, kNotFinite,
     "satellite 2's position (sat2.x, y, z)"},
    {TWOSTAR_CHECK_SAT2_VELOCITY_NOT_FINITE, "sat2VelocityNotFinite", kError, Unit::Count, kNotFinite,
     "satellite 2's velocity (sat2.vx, vy, vz)"},
    {TWOSTAR_CHECK_STATION1_NOT_FINITE, "station1NotFinite", kError, Unit::Count, kNotFinite,
     "station 1 (lon, lat, height)"},
    {TWOSTAR_CHECK_STATION2_NOT_FINITE, "station2NotFinite", kError, Unit::Count, kNotFinite,
     "station 2 (lon, lat, height)"},
    {TWOSTAR_CHECK_REF_SITE_NOT_FINITE, "refSiteNotFinite", kError, Unit::Count, kNotFinite,
     "the reference site (lon, lat, height)"},
    {TWOSTAR_CHECK_EMITTER_NOT_FINITE, "emitterNotFinite", kError, Unit::Count, kNotFinite,
     "the emitter (lon, lat, height)"},
    {TWOSTAR_CHECK_TIME_DIFFERENCES_NOT_FINITE, "timeDifferencesNotFinite", kError, Unit::Count, kNotFinite,
     "the time differences (dtoTarget, dtoRef)"},
    {TWOSTAR_CHECK_FREQUENCY_DIFFERENCES_NOT_FINITE, "frequencyDifferencesNotFinite", kError, Unit::Count,
     kNotFinite, "the frequency differences (dfoTarget, dfoRef)"},
    {TWOSTAR_CHECK_CARRIERS_NOT_FINITE, "carriersNotFinite", kError, Unit::Count, kNotFinite,
     "the carriers (fUpTarget, fDownTarget, fUpRef, fDownRef)"},
    {TWOSTAR_CHECK_SIGMAS_INVALID, "sigmasInvalid", kError, Unit::Count, kSigmasInvalid, "sigmas"},
    {TWOSTAR_CHECK_SAT1_RADIUS, "sat1Radius", kError, Unit::Metres, kRadius, "satellite 1"},
    {TWOSTAR_CHECK_SAT2_RADIUS, "sat2Radius", kError, Unit::Metres, kRadius, "satellite 2"},
    {TWOSTAR_CHECK_SAT1_INERTIAL_VELOCITY, "sat1InertialVelocity", kError, Unit::MetresPerSecond,
     kInertialVelocity, "satellite 1's velocity"},
    {TWOSTAR_CHECK_SAT2_INERTIAL_VELOCITY, "sat2InertialVelocity", kError, Unit::MetresPerSecond,
     kInertialVelocity, "satellite 2's velocity"},
    {TWOSTAR_CHECK_SAT1_SPEED, "sat1Speed", kError, Unit::MetresPerSecond, kSpeed, "satellite 1's velocity"},
    {TWOSTAR_CHECK_SAT2_SPEED, "sat2Speed", kError, Unit::MetresPerSecond, kSpeed, "satellite 2's velocity"},
    {TWOSTAR_CHECK_SATELLITES_COINCIDE, "satellitesCoincide", kError, Unit::Metres, kCoincide,
     "satellite 1 and satellite 2"},
    {TWOSTAR_CHECK_STATION1_LATITUDE, "station1Latitude", kError, Unit::Degrees, kLatitude,
     "station 1's latitude"},
    {TWOSTAR_CHECK_STATION2_LATITUDE, "station2Latitude", kError, Unit::Degrees, kLatitude,
     "station 2's latitude"},
    {TWOSTAR_CHECK_REF_SITE_LATITUDE, "refSiteLatitude", kError, Unit::Degrees, kLatitude,
     "the reference site's latitude"},
    {TWOSTAR_CHECK_EMITTER_LATITUDE, "emitterLatitude", kError, Unit::Degrees, kLatitude,
     "the emitter's latitude"},
    {TWOSTAR_CHECK_STATION1_HEIGHT, "station1Height", kWarning, Unit::Metres, kHeight, "station 1's height"},
    {TWOSTAR_CHECK_STATION2_HEIGHT, "station2Height", kWarning, Unit::Metres, kHeight, "station 2's height"},
    {TWOSTAR_CHECK_REF_SITE_HEIGHT, "refSiteHeight", kWarning, Unit::Metres, kHeight,
     "the reference site's height"},
    {TWOSTAR_CHECK_EMITTER_HEIGHT, "emitterHeight", kWarning, Unit::Metres, kHeight, "the emitter's height"},
    {TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_STATION1, "sat1BelowHorizonOfStation1", kError, Unit::Degrees,
     kBelowHorizon, "seen from station 1, satellite 1 stands"},
    {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_STATION2, "sat2BelowHorizonOfStation2", kError, Unit::Degrees,
     kBelowHorizon, "seen from station 2, satellite 2 stands"},
    {TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_REF_SITE, "sat1BelowHorizonOfRefSite", kError, Unit::Degrees,
     kBelowHorizon, "seen from the reference site, satellite 1 stands"},
    {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_REF_SITE, "sat2BelowHorizonOfRefSite", kError, Unit::Degrees,
     kBelowHorizon, "seen from the reference site, satellite 2 stands"},
    {TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_EMITTER, "sat1BelowHorizonOfEmitter", kError, Unit::Degrees,
     kBelowHorizon, "seen from the emitter, satellite 1 stands"},
    {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_EMITTER, "sat2BelowHorizonOfEmitter", kError, Unit::Degrees,
     kBelowHorizon, "seen from the emitter, satellite 2 stands"},
    {TWOSTAR_CHECK_CARRIER_UP_TARGET, "carrierUpTarget", kError, Unit::Hertz, kCarrier,
     "the target's uplink carrier fUpTarget"},
    {TWOSTAR_CHECK_CARRIER_DOWN_TARGET, "carrierDownTarget", kError, Unit::Hertz, kCarrier,
     "the target's downlink carrier fDownTarget"},
    {TWOSTAR_CHECK_CARRIER_UP_REF, "carrierUpRef", kError, Unit::Hertz, kCarrier,
     "the reference's uplink carrier fUpRef"},
    {TWOSTAR_CHECK_CARRIER_DOWN_REF, "carrierDownRef", kError, Unit::Hertz, kCarrier,
     "the reference's downlink carrier fDownRef"},
    {TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, "timeDifferenceUnreachable", kError, Unit::Seconds,
     kUnreachable, "time difference dtoTarget - dtoRef"},
    {TWOSTAR_CHECK_FREQUENCY_DIFFERENCE_UNREACHABLE, "frequencyDifferenceUnreachable", kError, Unit::Hertz,
     kUnreachable, "frequency difference dfoTarget - dfoRef"},
    {TWOSTAR_CHECK_TIME_SIGMA_LARGE, "timeSigmaLarge", kWarning, Unit::Seconds, kSigmaLarge,
     "sigmas.timeDifference"},
    {TWOSTAR_CHECK_FREQUENCY_SIGMA_LARGE, "frequencySigmaLarge", kWarning, Unit::Hertz, kSigmaLarge,
     "sigmas.frequencyDifference"},
};

// The table is indexed by code - 1: every code from 1 on, in order, once.
constexpr bool numberedInOrder() {
    // Compares each row with its place: row 0 must hold code 1, row 1 code 2. Two rows swapped,
    // repeated or left out in the middle make this false and stop the build.
    for (int i = 0; i < static_cast<int>(std::size(kEntries)); ++i)
        if (kEntries[i].code != i + 1) return false;
    return true;
}
static_assert(numberedInOrder());
// A Findings array has this many places. With one place for every code, and each code raised at
// most once, a run that finds everything still fits.
static_assert(std::size(kEntries) == TWOSTAR_CHECK_MAX_FINDINGS);

}  // namespace

// Code 1 gives the first row and the last code the last; 0, negative and larger codes give
// nullptr. explain depends on that, because its finding comes from the caller and may hold any
// number.
const CodeEntry *entryOf(int code) {
    return code >= 1 && code <= static_cast<int>(std::size(kEntries)) ? &kEntries[code - 1] : nullptr;
}

// The code must be in the table: its entry is read without a test for nullptr. A fitsAs of 0 means
// that no other unit was found to fit.
CheckFinding findingOf(int code, double value, double limit, int fitsAs) {
    return {code, entryOf(code)->severity, value, limit, fitsAs};
}

// fittingPower tries its scales with this and explain.cpp shows the scaled value with it: 3 gives
// 1000, -6 gives a millionth.
double powerOfTen(int power) { return std::pow(10.0, power); }

}  // namespace twostar
