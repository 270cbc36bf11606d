#include "quality/sensitivity.h"

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

namespace {

EcefVector plus(const EcefVector &a, const EcefVector &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

EcefVector negated(const EcefVector &v) { return {-v.x, -v.y, -v.z}; }

// The gradient of V . unit(ground - satellite) with respect to ground; with
// respect to the satellite's position it is the negative.
EcefVector closingRateGradient(const EcefVector &velocity, const EcefVector &satellite,
                               const EcefVector &ground) {
    const EcefVector d = minus(ground, satellite);
    const double inverseRange = 1 / lengthBackward(d);
    return closingGradient(velocity, scaled(d, inverseRange), inverseRange);
}

// up * a + down * b, over c: a leg pair of the Doppler difference.
EcefVector legPair(const EcefVector &uplinkLeg, double up, const EcefVector &downlinkLeg, double down) {
    return scaled(plus(scaled(uplinkLeg, up), scaled(downlinkLeg, down)), 1 / kSpeedOfLight);
}

SatelliteGradient difference(const SatelliteGradient &a, const SatelliteGradient &b) {
    return {minus(a.position1, b.position1), minus(a.velocity1, b.velocity1), minus(a.position2, b.position2),
            minus(a.velocity2, b.velocity2)};
}

}  // namespace

PointGradients pointGradients(const Geometry &g, double upTarget, const EcefVector &point) {
    const EcefVector p1 = g.p1, p2 = g.p2;
    const EcefVector q1 = closingRateGradient(g.v1, p1, point);
    const EcefVector q2 = closingRateGradient(g.v2, p2, point);
    // Only the uplink leg moves with the emitter.
    return {minus(unit(minus(point, p2)), unit(minus(point, p1))),
            scaled(minus(q2, q1), upTarget / kSpeedOfLight)};
}

SatelliteGradients termSatelliteGradients(const Geometry &g, const EcefVector &at, double up, double down) {
    const EcefVector p1 = g.p1, p2 = g.p2;
    const EcefVector v1 = g.v1, v2 = g.v2;
    const EcefVector zero = {0, 0, 0};
    // A leg's length grows along the unit vector from its ground end to the satellite.
    const SatelliteGradient path = {negated(plus(unit(minus(p1, g.station1)), unit(minus(p1, at)))), zero,
                                    plus(unit(minus(p2, at)), unit(minus(p2, g.station2))), zero};
    const SatelliteGradient doppler = {
        legPair(closingRateGradient(v1, p1, at), up, closingRateGradient(v1, p1, g.station1), down),
        negated(legPair(unit(minus(at, p1)), up, unit(minus(g.station1, p1)), down)),
        negated(legPair(closingRateGradient(v2, p2, at), up, closingRateGradient(v2, p2, g.station2), down)),
        legPair(unit(minus(at, p2)), up, unit(minus(g.station2, p2)), down)};
    return {path, doppler};
}

ResidualTerms residualTerms(const Geometry &g, const Carriers &carriers, const EcefVector &point) {
    return {termSatelliteGradients(g, point, carriers.upTarget, carriers.downTarget),
            termSatelliteGradients(g, g.refSite, carriers.upRef, carriers.downRef)};
}

SatelliteGradients residualSatelliteGradients(const ResidualTerms &terms) {
    return {difference(terms.target.tdoa, terms.reference.tdoa),
            difference(terms.target.fdoa, terms.reference.fdoa)};
}

}  // namespace twostar
