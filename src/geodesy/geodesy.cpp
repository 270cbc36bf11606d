#include "geodesy/geodesy.h"

#include <cmath>

#include "geodesy/constants.h"

namespace twostar {

EcefVector geoToEcef(const GeoPoint &point) {
    const double phi = point.lat * kDegToRad;
    const double lambda = point.lon * kDegToRad;
    const double s = std::sin(phi);
    const double n = kEquatorialRadius / std::sqrt(1 - (s * kEccentricitySquared) * s);
    const double cosPhi = std::cos(phi);
    return {std::cos(lambda) * (n + point.height) * cosPhi,
            std::sin(lambda) * (n + point.height) * cosPhi,
            (n * kOneMinusEccentricitySquared + point.height) * s};
}

namespace {

// Beyond about 50 degrees of latitude two units in the last place of the
// correction exceed the tolerance, and a few points alternate between two
// corrections for ever; the cycle test ends those, the cap guards the rest.
constexpr int kMaxPasses = 64;

}  // namespace

GeoPoint ecefToGeo(const EcefVector &position) {
    const double z = position.z;
    const double p2 = position.x * position.x + position.y * position.y;
    double delta = kNegEccentricitySquared * z;
    double deltaBefore = delta;  // the correction of two passes before
    double t = z - delta;
    double r = 0, s = 0, n = 0;
    for (int pass = 1;; ++pass) {
        r = std::sqrt(t * t + p2);
        s = t / r;
        n = kEquatorialRadius / std::sqrt(1 - (s * kEccentricitySquared) * s);
        const double next = n * kNegEccentricity * kEccentricity * s;
        // Written as "not greater" so that a difference that is not a number stops too.
        if (!(std::fabs(next - delta) > kSettleTolerance)) break;
        if ((pass >= 2 && next == deltaBefore) || pass == kMaxPasses) break;
        deltaBefore = delta;
        delta = next;
        t = z - next;
    }
    double lambda = std::atan(position.y / position.x);
    if (position.x < 0) lambda = lambda + kPi;
    double lon = lambda * 180 / kPi;
    if (lon > 180) lon = lon - 360;
    return {lon, std::asin(s) * 180 / kPi, r - n};
}

}  // namespace twostar
