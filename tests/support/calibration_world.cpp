/*
 * Simulates a calibration: measurements are computed from the true geometry, while the satellite
 * states handed out carry drawn errors. Each draw perturbs the two satellites once, and the
 * references and the target then share those believed states. Errors come from one generator in a
 * fixed sequence, satellites first, then each site's time and frequency, then the target's, so
 * reordering the calls changes what a given seed yields.
 */
#include "support/calibration_world.h"

#include <initializer_list>

#include "reference/literal_models.h"

namespace twostar::testing {

CalibrationWorld fourReferences() {
    CalibrationWorld w;
    w.sites = {w.truth.refSite, {-5.0, 37.0, 50}, {32.9, 39.9, 900}, {10.7, 59.9, 20}};
    return w;
}

namespace {

// Sigma scales a unit normal instead of being passed to the distribution, which requires a
// positive deviation; 0 thus works here. A null generator gives exactly 0.
double normalOr0(std::mt19937_64 *random, double sigma) {
    return random ? sigma * std::normal_distribution<double>()(*random) : 0;
}

SatState believed(const SatState &truth, const CalibrationWorld &w, std::mt19937_64 *random) {
    SatState s = truth;
    for (double *p : {&s.x, &s.y, &s.z}) *p += normalOr0(random, w.positionSigma);
    for (double *v : {&s.vx, &s.vy, &s.vz}) *v += normalOr0(random, w.velocitySigma);
    return s;
}

// Expects room for a 6x6 matrix, whose diagonal entry i lies at 6 * i + i = 7 * i: positions at 0,
// 7 and 14, velocities at 21, 28 and 35.
void diagonal(double *covariance, double position, double velocity) {
    for (int i = 0; i < 36; ++i) covariance[i] = 0;
    for (int i = 0; i < 3; ++i) {
        covariance[7 * i] = position * position;
        covariance[7 * (i + 3)] = velocity * velocity;
    }
}

}  // namespace

CalibrationDraw draw(const CalibrationWorld &w, std::mt19937_64 *random) {
    const Setup &u = w.truth;
    const literal::Sites sites = literal::sitesOf(u.sat1, u.sat2, u.station1, u.station2, u.refSite);
    CalibrationDraw d{};
    d.setup.sat1 = believed(u.sat1, w, random);
    d.setup.sat2 = believed(u.sat2, w, random);
    d.setup.station1 = u.station1;
    d.setup.station2 = u.station2;
    diagonal(d.setup.sat1Covariance, w.positionSigma, w.velocitySigma);
    diagonal(d.setup.sat2Covariance, w.positionSigma, w.velocitySigma);
    // Every call draws fresh noise, so asking twice for the same site gives two different values;
    // a measurement that is needed again must be copied.
    const auto dto = [&](const GeoPoint &p) {
        return literal::pathDifference(literal::geoToEcef(p), sites) / literal::kSpeedOfLight + u.timeBias +
               normalOr0(random, w.dtoSigma);
    };
    const auto dfo = [&](const GeoPoint &p, double up, double down) {
        return literal::dopplerDifference(literal::geoToEcef(p), sites, up, down) + u.frequencyBias +
               normalOr0(random, w.dfoSigma);
    };
    for (const GeoPoint &site : w.sites) {
        ReferenceEmitter r{};
        r.site = site;
        r.sat1 = d.setup.sat1;
        r.sat2 = d.setup.sat2;
        r.dto = dto(site);
        r.dfo = dfo(site, u.fUpRef, u.fDownRef);
        r.fUp = u.fUpRef;
        r.fDown = u.fDownRef;
        r.dtoSigma = w.dtoSigma;
        r.dfoSigma = w.dfoSigma;
        d.references.push_back(r);
    }
    // Needs at least one site. The target takes over the first reference's measured values, noise
    // included, instead of drawing them anew, so both records describe one and the same reference
    // measurement.
    const ReferenceEmitter &first = d.references.front();
    d.target = {d.setup.sat1, d.setup.sat2, u.station1,          u.station2, first.site,
                dto(u.emitter), dfo(u.emitter, u.fUpTarget, u.fDownTarget), first.dto, first.dfo,
                u.fUpTarget,    u.fDownTarget, first.fUp, first.fDown,
                {w.dtoSigma, w.dfoSigma, 0, 0}};
    return d;
}

}  // namespace twostar::testing
