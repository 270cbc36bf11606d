/*
 * Runs the plausibility checks over one measurement and gathers what they find, so that several
 * mistakes show in one run. checkMeasurement hands one Collector to checkInputs, which tests
 * satellites, sites and carriers by themselves and then in pairs, and returns as Passed what held
 * up. checkReachable builds on that and compares the differences and sigmas with what the Earth's
 * surface can give. A check that needs an input which already failed is skipped.
 */
#include "check/check.h"

#include <algorithm>

#include "check/plausibility.h"
#include "check/reach.h"
#include "models/models.h"

namespace twostar {

namespace {

// The powers of ten the reachable differences try for fitsAs: milli-, micro-,
// nanoseconds; milli-, microhertz.
constexpr int kSmallerTimeUnits[] = {-3, -6, -9};
constexpr int kSmallerFrequencyUnits[] = {-3, -6};

class Collector {
  public:
    // Keeps the finding; true when there is none: the input passed.
    bool passes(const Finding &finding) {
        if (!finding) return true;
        // The append relies on each code being raised at most once a run: the table in codes.cpp
        // is asserted to hold exactly as many codes as this array has places. A new check needs a
        // code of its own.
        findings_.items[findings_.count++] = *finding;
        return false;
    }
    Findings sorted() {
        // Checks run in order of dependence, not of code, so the order promised in check.h is made
        // here. Only the first count items take part; codes do not repeat, so no two findings tie.
        std::sort(findings_.items.begin(), findings_.items.begin() + findings_.count,
                  [](const CheckFinding &a, const CheckFinding &b) { return a.code < b.code; });
        return findings_;
    }

  private:
    Findings findings_;
};

// One set of codes per satellite lets checkSatellite serve both. The sets are filled by position
// and every member is an int, so two codes swapped would still compile.
struct SatelliteCodes {
    int positionNotFinite, velocityNotFinite, radius, inertialVelocity, speed;
};
constexpr SatelliteCodes kSat1 = {TWOSTAR_CHECK_SAT1_POSITION_NOT_FINITE, TWOSTAR_CHECK_SAT1_VELOCITY_NOT_FINITE,
                                  TWOSTAR_CHECK_SAT1_RADIUS, TWOSTAR_CHECK_SAT1_INERTIAL_VELOCITY,
                                  TWOSTAR_CHECK_SAT1_SPEED};
constexpr SatelliteCodes kSat2 = {TWOSTAR_CHECK_SAT2_POSITION_NOT_FINITE, TWOSTAR_CHECK_SAT2_VELOCITY_NOT_FINITE,
                                  TWOSTAR_CHECK_SAT2_RADIUS, TWOSTAR_CHECK_SAT2_INERTIAL_VELOCITY,
                                  TWOSTAR_CHECK_SAT2_SPEED};

// Which parts of a satellite's state later checks can build on.
struct UsableState {
    bool position, velocity;
};

UsableState checkSatellite(Collector &c, const SatState &sat, const SatelliteCodes &codes) {
    // Finiteness comes first because a NaN is neither below nor above a bound: the radius check
    // alone would let it pass.
    const bool position = c.passes(notFinite(codes.positionNotFinite, {sat.x, sat.y, sat.z})) &&
                          c.passes(radiusFinding(codes.radius, sat));
    // Tested even when the position failed, so that a bad velocity is still reported in the same
    // run.
    const bool velocityFinite = c.passes(notFinite(codes.velocityNotFinite, {sat.vx, sat.vy, sat.vz}));
    // The velocity check derives the co-rotation and the escape speed from the position, so it
    // needs a usable one. A usable velocity therefore implies a usable position.
    return {position, position && velocityFinite &&
                          c.passes(velocityFinding(codes.inertialVelocity, codes.speed, sat))};
}

struct SiteCodes {
    int notFinite, latitude, height;
};
constexpr SiteCodes kStation1 = {TWOSTAR_CHECK_STATION1_NOT_FINITE, TWOSTAR_CHECK_STATION1_LATITUDE,
                                 TWOSTAR_CHECK_STATION1_HEIGHT};
constexpr SiteCodes kStation2 = {TWOSTAR_CHECK_STATION2_NOT_FINITE, TWOSTAR_CHECK_STATION2_LATITUDE,
                                 TWOSTAR_CHECK_STATION2_HEIGHT};
constexpr SiteCodes kRefSite = {TWOSTAR_CHECK_REF_SITE_NOT_FINITE, TWOSTAR_CHECK_REF_SITE_LATITUDE,
                                TWOSTAR_CHECK_REF_SITE_HEIGHT};
constexpr SiteCodes kEmitter = {TWOSTAR_CHECK_EMITTER_NOT_FINITE, TWOSTAR_CHECK_EMITTER_LATITUDE,
                                TWOSTAR_CHECK_EMITTER_HEIGHT};

// Whether the site can be built on; an unusual height is only a warning.
bool checkSite(Collector &c, const GeoPoint &site, const SiteCodes &codes) {
    if (!c.passes(notFinite(codes.notFinite, {site.lon, site.lat, site.height}))) return false;
    // The result is dropped on purpose: the finding is kept, but the site stays usable.
    c.passes(heightFinding(codes.height, site));
    return c.passes(latitudeFinding(codes.latitude, site));
}

// Whether the satellite was found above the site's horizon.
bool seen(Collector &c, int code, const GeoPoint &site, bool siteUsable, const SatState &sat, bool satUsable) {
    // False also when the site or the satellite was unusable; then nothing is computed and no
    // finding is added.
    return siteUsable && satUsable && c.passes(horizonFinding(code, site, sat));
}

bool checkCarriers(Collector &c, const Measurement &m) {
    if (!c.passes(notFinite(TWOSTAR_CHECK_CARRIERS_NOT_FINITE, {m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef})))
        return false;
    // All four are tested before they are combined: a chain of && around the calls would stop at
    // the first bad carrier and hide the others.
    const bool upTarget = c.passes(carrierFinding(TWOSTAR_CHECK_CARRIER_UP_TARGET, m.fUpTarget));
    const bool downTarget = c.passes(carrierFinding(TWOSTAR_CHECK_CARRIER_DOWN_TARGET, m.fDownTarget));
    const bool upRef = c.passes(carrierFinding(TWOSTAR_CHECK_CARRIER_UP_REF, m.fUpRef));
    const bool downRef = c.passes(carrierFinding(TWOSTAR_CHECK_CARRIER_DOWN_REF, m.fDownRef));
    return upTarget && downTarget && upRef && downRef;
}

// What passed its own checks, for the checks that build on it.
struct Passed {
    UsableState sat1, sat2;
    bool geometry;  // both satellites apart, the stations and the reference site, seen by both
    bool carriers, times, frequencies, sigmas;
};

Passed checkInputs(Collector &c, const Measurement &m, const GeoPoint *emitter) {
    const UsableState sat1 = checkSatellite(c, m.sat1, kSat1), sat2 = checkSatellite(c, m.sat2, kSat2);
    const bool apart = sat1.position && sat2.position && c.passes(separationFinding(m.sat1, m.sat2));

    const bool station1 = checkSite(c, m.station1, kStation1), station2 = checkSite(c, m.station2, kStation2);
    const bool refSite = checkSite(c, m.refSite, kRefSite);
    // The stations' results are dropped: a satellite below a station's horizon is reported but
    // does not hold back the reachability checks, as one below the reference site's does.
    seen(c, TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_STATION1, m.station1, station1, m.sat1, sat1.position);
    seen(c, TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_STATION2, m.station2, station2, m.sat2, sat2.position);
    const bool refSeen1 = seen(c, TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_REF_SITE, m.refSite, refSite, m.sat1,
                               sat1.position);
    const bool refSeen2 = seen(c, TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_REF_SITE, m.refSite, refSite, m.sat2,
                               sat2.position);
    // The emitter is optional, and nothing found about it enters Passed.
    if (emitter) {
        const bool usable = checkSite(c, *emitter, kEmitter);
        seen(c, TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_EMITTER, *emitter, usable, m.sat1, sat1.position);
        seen(c, TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_EMITTER, *emitter, usable, m.sat2, sat2.position);
    }
    return {sat1,
            sat2,
            apart && station1 && station2 && refSeen1 && refSeen2,
            checkCarriers(c, m),
            c.passes(notFinite(TWOSTAR_CHECK_TIME_DIFFERENCES_NOT_FINITE, {m.dtoTarget, m.dtoRef})),
            c.passes(notFinite(TWOSTAR_CHECK_FREQUENCY_DIFFERENCES_NOT_FINITE, {m.dfoTarget, m.dfoRef})),
            c.passes(invalidSigmas(m.sigmas))};
}

// What the surface can give is asked only of a geometry that passed:
// otherwise the first mistake would show again as an unreachable difference.
void checkReachable(Collector &c, const Measurement &m, const Passed &p) {
    if (!p.geometry) return;
    const Geometry g = makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite);
    const Span time = timeDifferenceSpan(g);
    // Times and sigmas are gated apart: a NaN in dtoRef still leaves the time sigma to be compared
    // with the span.
    if (p.times)
        c.passes(unreachableFinding(TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, m.dtoTarget - m.dtoRef, time,
                                    kSmallerTimeUnits));
    if (p.sigmas)
        c.passes(wideSigmaFinding(TWOSTAR_CHECK_TIME_SIGMA_LARGE, m.sigmas.timeDifference, time, kSmallerTimeUnits));
    // Frequency differences also depend on the satellites' motion and the carriers. The time
    // checks above need neither, so they have already run.
    if (!(p.sat1.velocity && p.sat2.velocity && p.carriers)) return;
    const Span frequency = frequencyDifferenceSpan(g, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef);
    if (p.frequencies)
        c.passes(unreachableFinding(TWOSTAR_CHECK_FREQUENCY_DIFFERENCE_UNREACHABLE, m.dfoTarget - m.dfoRef,
                                    frequency, kSmallerFrequencyUnits));
    if (p.sigmas)
        c.passes(wideSigmaFinding(TWOSTAR_CHECK_FREQUENCY_SIGMA_LARGE, m.sigmas.frequencyDifference, frequency,
                                  kSmallerFrequencyUnits));
}

}  // namespace

Findings checkMeasurement(const Measurement *measurement, const GeoPoint *emitter) {
    Collector c;
    if (!measurement) {
        c.passes(findingOf(TWOSTAR_CHECK_NULL_MEASUREMENT, 0, 0));
        return c.sorted();
    }
    // checkInputs runs in full before the body of checkReachable, as its result is an argument;
    // both add to the same collector.
    checkReachable(c, *measurement, checkInputs(c, *measurement, emitter));
    return c.sorted();
}

}  // namespace twostar
