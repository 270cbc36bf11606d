/*
 * Produces synthetic scenarios from a known geometry and emitter. The Simulator constructor
 * computes the exact measurements, and disturbs the satellite states if asked, once; next then
 * hands out copies of that base with fresh measurement noise. All random numbers come from one
 * seeded generator, so the order of draws is part of the result.
 */
#include "simulate.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "models/models.h"

namespace twostar::cli {

// Box-Muller on the 64-bit Mersenne Twister, whose sequence the standard
// fixes; std::normal_distribution differs between standard libraries.
double Simulator::Gaussian::next() {
    const double u1 = 1 - uniform();  // (0, 1]: keeps the logarithm finite
    const double u2 = uniform();
    // The sine partner is thrown away, so each value uses exactly two engine outputs and no state
    // is held between calls.
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

// Keeps the top 53 of 64 bits, as many as a double holds exactly; the largest result is 1 - 2^-53.
double Simulator::Gaussian::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }  // [0, 1)

// The biases go equally into the target and reference values, so they cancel when one is
// subtracted from the other. The emitter comes from the argument, not from g.
Measurements predictMeasurements(const Scenario &g, const GeoPoint &emitter, double timeBiasSeconds,
                                 double frequencyBiasHertz) {
    const Geometry geometry = makeGeometry(g.sat1, g.sat2, g.station1, g.station2, g.refSite);
    const EcefVector e = geoToEcef(emitter), &ref = geometry.refSite;
    const Carriers &c = g.carriers;
    return {pathDifference(e, geometry) / kSpeedOfLight + timeBiasSeconds,
            dopplerDifference(e, geometry, c.fUpTargetHertz, c.fDownTargetHertz) + frequencyBiasHertz,
            pathDifference(ref, geometry) / kSpeedOfLight + timeBiasSeconds,
            dopplerDifference(ref, geometry, c.fUpRefHertz, c.fDownRefHertz) + frequencyBiasHertz};
}

namespace {

// A further reference's measurement from the true geometry, as refSite's.
ReferenceObservation observe(const Scenario &truth, const GeoPoint &site, double timeBiasSeconds,
                             double frequencyBiasHertz) {
    // The site takes the place of refSite in a copy, and only the reference half of the result is
    // used.
    Scenario at = truth;
    at.refSite = site;
    const Measurements m = predictMeasurements(at, site, timeBiasSeconds, frequencyBiasHertz);
    return {site, m.dtoRefSeconds, m.dfoRefHertz, 0, 0};
}

}  // namespace

Simulator::Simulator(const Scenario &geometry, const SimulationSettings &settings)
    : scenario_(geometry), noise_(settings.noise),
      noisy_(noise_.timeDifferenceSeconds > 0 || noise_.frequencyDifferenceHertz > 0), gaussian_(settings.seed) {
    scenario_.emitter = settings.emitter;
    // Computed from the undisturbed geometry. The errors drawn below change only the states in
    // scenario_, so its measurements no longer match them exactly.
    scenario_.measurements =
        predictMeasurements(geometry, settings.emitter, settings.timeBiasSeconds, settings.frequencyBiasHertz);
    for (const GeoPoint &site : settings.referenceSites)
        scenario_.references.push_back(observe(geometry, site, settings.timeBiasSeconds, settings.frequencyBiasHertz));
    StandardDeviations deviations = geometry.standardDeviations.value_or(StandardDeviations{});
    const double p = settings.ephemerisErrorMeters, v = settings.ephemerisErrorMetersPerSecond;
    // One positive size is enough to draw all twelve errors; a size of 0 still uses its draws but
    // adds nothing.
    if (p > 0 || v > 0) {
        // Drawn before any noise, so that a run without them keeps its noise sequence.
        for (SatState *sat : {&scenario_.sat1, &scenario_.sat2}) {
            for (double *x : {&sat->x, &sat->y, &sat->z}) *x += p * gaussian_.next();
            for (double *x : {&sat->vx, &sat->vy, &sat->vz}) *x += v * gaussian_.next();
        }
        deviations.satPositionMeters = p;
        deviations.satVelocityMetersPerSecond = v;
        scenario_.standardDeviations = deviations;
    }
    if (noisy_) {
        // The satellites' uncertainty stays the geometry's (or the drawn errors'); the measurements' is the noise's.
        deviations.measurements = noise_;
        scenario_.standardDeviations = deviations;
    }
}

// Noise is added to a copy, so it does not build up from call to call. A zero deviation still
// consumes its draws, and reordering these lines would change the output for a given seed.
Scenario Simulator::next() {
    Scenario s = scenario_;
    if (!noisy_) return s;
    Measurements &m = *s.measurements;
    const double dt = noise_.timeDifferenceSeconds, df = noise_.frequencyDifferenceHertz;
    m.dtoTargetSeconds += dt * gaussian_.next();
    m.dfoTargetHertz += df * gaussian_.next();
    m.dtoRefSeconds += dt * gaussian_.next();
    m.dfoRefHertz += df * gaussian_.next();
    for (ReferenceObservation &r : s.references) {
        r.dtoSeconds += dt * gaussian_.next();
        r.dfoHertz += df * gaussian_.next();
    }
    return s;
}

// One simulator serves the whole run, so all scenarios share the same satellite errors. A count of
// zero or less gives an empty list.
std::vector<Scenario> simulate(const Scenario &geometry, const SimulationSettings &settings, int count) {
    Simulator simulator(geometry, settings);
    std::vector<Scenario> scenarios;
    for (int i = 0; i < count; ++i) scenarios.push_back(simulator.next());
    return scenarios;
}

}  // namespace twostar::cli
