/*
 * Builds scenarios with known emitters and runs the library on them. A Setup goes through
 * makeScenario, which computes exact measurements from the reference models; the resulting
 * Scenario is then unpacked into the library's long argument lists by the trace and fix helpers,
 * so tests need not repeat them.
 */
#include "support/scenario.h"

#include <cmath>
#include <initializer_list>

#include "models/models.h"
#include "reference/literal_models.h"

namespace twostar::testing {

// Places the satellite on a sphere of geostationary radius; the velocity is Earth-fixed and passed
// through unchanged.
SatState geostationary(double lonDeg, EcefVector velocity, double latDeg) {
    const double lon = lonDeg * literal::kDegToRad, lat = latDeg * literal::kDegToRad;
    return {kGeostationaryRadius * std::cos(lat) * std::cos(lon),
            kGeostationaryRadius * std::cos(lat) * std::sin(lon),
            kGeostationaryRadius * std::sin(lat),
            velocity.x,
            velocity.y,
            velocity.z};
}

// The measurements come from the reference's models, not the library's: a
// fault in those does not then move the expected emitter along with the fix.
Scenario makeScenario(const Setup &u) {
    const literal::Sites sites = literal::sitesOf(u.sat1, u.sat2, u.station1, u.station2, u.refSite);
    const literal::Vector e = literal::geoToEcef(u.emitter);
    Scenario s{};
    s.sat1 = u.sat1;
    s.sat2 = u.sat2;
    s.station1 = u.station1;
    s.station2 = u.station2;
    s.refSite = u.refSite;
    s.emitter = u.emitter;
    s.fUpTarget = u.fUpTarget;
    s.fDownTarget = u.fDownTarget;
    s.fUpRef = u.fUpRef;
    s.fDownRef = u.fDownRef;
    // The same bias enters the target and the reference measurement, so it cancels in dtoTarget -
    // dtoRef; the frequency bias below does likewise.
    s.dtoTarget = literal::pathDifference(e, sites) / literal::kSpeedOfLight + u.timeBias;
    s.dtoRef = literal::pathDifference(sites.refSite, sites) / literal::kSpeedOfLight + u.timeBias;
    s.dfoTarget = literal::dopplerDifference(e, sites, u.fUpTarget, u.fDownTarget) + u.frequencyBias;
    s.dfoRef = literal::dopplerDifference(sites.refSite, sites, u.fUpRef, u.fDownRef) + u.frequencyBias;
    return s;
}

// The initialiser is positional: its order must match the fields of Measurement, since two swapped
// doubles would still compile.
Measurement measurementOf(const Scenario &s, const ErrorSigmas &sigmas) {
    return {s.sat1,      s.sat2,     s.station1,  s.station2,  s.refSite,  s.dtoTarget, s.dfoTarget,
            s.dtoRef,    s.dfoRef,   s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef,  sigmas};
}

// Both satellites and their velocities lie in the equatorial plane, so north and south mirror each
// other: the emitter at (21, 30) and the point (21, -30) have equal ranges and range rates to each
// satellite.
Setup equatorialSetup() {
    Setup u;
    u.sat1 = geostationary(10.0, {-1.0, 2.0, 0});
    u.sat2 = geostationary(12.5, {1.0, 2.0, 0});
    u.emitter = {21.0, 30.0, 0};
    return u;
}

Scenario onTheReferenceSite(const GeoPoint &site) {
    Setup u;
    u.refSite = site;
    // Doppler scales with the carriers, so the target must share the reference's for its frequency
    // difference to match.
    u.fUpTarget = u.fUpRef;
    u.fDownTarget = u.fDownRef;
    Scenario s = makeScenario(u);
    // Copying, rather than relying on the models, makes target minus reference exactly zero, with
    // no rounding left over.
    s.dtoTarget = s.dtoRef;
    s.dfoTarget = s.dfoRef;
    return s;
}

// With scale 1e6, hertz become megahertz. Differences and carriers must be scaled together to keep
// their ratios; times and satellite velocities stay as they are. The scenario is taken by value,
// so the caller's is unchanged.
Scenario withFrequencyUnit(Scenario s, double scale) {
    for (double *f : {&s.dfoTarget, &s.dfoRef, &s.fUpTarget, &s.fDownTarget, &s.fUpRef, &s.fDownRef})
        *f /= scale;
    return s;
}

void traceTdoa(const Scenario &s, const SearchArea &area, Line &line) {
    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dtoRef,
                &line.rows, &line.count);
}

void traceFdoa(const Scenario &s, const SearchArea &area, Line &line) {
    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dfoTarget, s.dfoRef,
                s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &line.rows, &line.count);
}

void traceTdoa(const Scenario &s, const SearchArea &area, CountedLine &line) {
    TwoStar_SCXN(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dtoRef,
                 &line.rows, &line.count);
}

void traceFdoa(const Scenario &s, const SearchArea &area, CountedLine &line) {
    TwoStar_PCXN(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dfoTarget, s.dfoRef,
                 s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &line.rows, &line.count);
}

// Traces both lines through the plain and the counted entry points from identical inputs, so their
// rows can be compared.
Lines::Lines(const Scenario &s, const SearchArea &area) {
    traceTdoa(s, area, tdoa);
    traceFdoa(s, area, fdoa);
    traceTdoa(s, area, countedTdoa);
    traceFdoa(s, area, countedFdoa);
}

// For callers with no interest in the search area: a value-initialised one is passed and then
// discarded.
FixResult fix(const Scenario &s) {
    SearchArea area{};
    return fix(s, area);
}

// The area is a mutable reference, so whatever the call writes to it reaches the caller.
FixResult fix(const Scenario &s, SearchArea &area) {
    FixResult result{};
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget,
                    s.dfoTarget, s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef,
                    &result);
    return result;
}

// The qualified name picks the library's function over this overload; the sigmas are left at their
// defaults.
Residuals residualsOf(const Scenario &s) { return twostar::residualsOf(measurementOf(s, {})); }

// A plain distance in degrees, without shrinking longitude by latitude or wrapping it: 179 and
// -179 count as 358 apart.
double planeDistance(const GeoPoint &a, const GeoPoint &b) { return std::hypot(a.lon - b.lon, a.lat - b.lat); }

}  // namespace twostar::testing
