#include "geodesy/geodesy.h"

#include <cmath>

#include "geodesy/constants.h"
#include "numerics/atan.h"

namespace twostar {

Parallel parallelAt(double latDeg, double height) {
    const double phi = latDeg * kDegToRad;
    const double s = std::sin(phi);
    const double n = kEquatorialRadius / std::sqrt(1 - (s * kEccentricitySquared) * s);
    return {n + height, std::cos(phi), (n * kOneMinusEccentricitySquared + height) * s};
}

EcefVector geoToEcef(const GeoPoint &point) {
    const double lambda = point.lon * kDegToRad;
    return onParallel(parallelAt(point.lat, point.height), std::cos(lambda), std::sin(lambda));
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
#ifdef _WIN32
    // msvcrt's atan misrounds one argument in twenty; the library's own,
    // correctly rounded, gives glibc's bits wherever glibc rounds correctly.
    double lambda = correctlyRoundedAtan(position.y / position.x);
#else
    double lambda = std::atan(position.y / position.x);
#endif
    if (position.x < 0) lambda = lambda + kPi;
    double lon = lambda * 180 / kPi;
    if (lon > 180) lon = lon - 360;
    return {lon, std::asin(s) * 180 / kPi, r - n};
}

}  // namespace twostar
