/*
 * Turns orbit elements into an Earth-fixed satellite state and puts two such states into a
 * scenario. Position comes from latitude, longitude and radius, velocity from their time
 * derivatives, so the two agree at each time.
 */
#include "support/drift.h"

#include <cmath>

#include "geodesy/constants.h"

namespace twostar::testing {

SatState stateAt(const NearGeostationaryOrbit &o, double seconds) {
    const double nodeAngle = o.nodePhase * kDegToRad + kSiderealRate * seconds;
    const double anomaly = o.anomalyPhase * kDegToRad + kSiderealRate * seconds;
    const double inclination = o.inclination * kDegToRad;
    // A drift of 0.009 degrees per hour becomes about 4.4e-8 rad/s.
    const double driftRate = o.drift * kDegToRad / kSecondsPerHour;  // rad/s

    const double lat = inclination * std::sin(nodeAngle);
    const double lon = o.lon * kDegToRad + driftRate * seconds + 2 * o.eccentricity * std::sin(anomaly);
    const double radius = kGeostationaryRadius * (1 - o.eccentricity * std::cos(anomaly));
    // These rates are the time derivatives of the three expressions above; change one and its
    // partner must follow.
    const double latRate = inclination * kSiderealRate * std::cos(nodeAngle);
    const double lonRate = driftRate + 2 * o.eccentricity * kSiderealRate * std::cos(anomaly);
    const double radiusRate = kGeostationaryRadius * o.eccentricity * kSiderealRate * std::sin(anomaly);

    const double cosLat = std::cos(lat), sinLat = std::sin(lat);
    const double cosLon = std::cos(lon), sinLon = std::sin(lon);
    const EcefVector out = {cosLat * cosLon, cosLat * sinLon, sinLat};  // radial unit vector
    const EcefVector north = {-sinLat * cosLon, -sinLat * sinLon, cosLat};
    const EcefVector east = {-sinLon, cosLon, 0};
    // Longitude is counted from the rotating Earth, so no rotation term is added: without drift,
    // inclination and eccentricity the velocity is zero. The cosLat factor shortens eastward
    // motion away from the equator.
    const auto velocity = [&](double EcefVector::*axis) {
        return radiusRate * out.*axis + radius * latRate * north.*axis +
               radius * cosLat * lonRate * east.*axis;
    };
    return {radius * out.x,           radius * out.y,           radius * out.z,
            velocity(&EcefVector::x), velocity(&EcefVector::y), velocity(&EcefVector::z)};
}

Setup driftingSetup() {
    Setup u;
    u.emitter = {43.3, 20.2, 0};
    return u;
}

Scenario DriftingPass::at(double hours) const {
    // The satellites are replaced in a copy, so times may be asked for in any order.
    Setup u = setup;
    u.sat1 = stateAt(orbit1, hours * kSecondsPerHour);
    u.sat2 = stateAt(orbit2, hours * kSecondsPerHour);
    return makeScenario(u);
}

}  // namespace twostar::testing
