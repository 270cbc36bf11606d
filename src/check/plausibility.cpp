#include "check/plausibility.h"

#include <cmath>

#include "geodesy/geodesy.h"
#include "models/sigmas.h"
#include "models/vector3.h"
#include "models/visibility.h"

namespace twostar {

namespace {

// The powers of ten each check tries for fitsAs.
constexpr int kKiloOrMilli[] = {3, -3};
constexpr int kMilli[] = {-3};
constexpr int kCarrierUnits[] = {3, 6, 9, -3};

// Lengths that do not overflow where the squares would.
double magnitude(const EcefVector &v) { return std::hypot(v.x, v.y, v.z); }

EcefVector plus(const EcefVector &a, const EcefVector &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The velocity of a point at rest on the Earth, omega x r.
EcefVector coRotation(const EcefVector &r) { return {-kEarthRotationRate * r.y, kEarthRotationRate * r.x, 0}; }

// Whether a velocity taken as Earth-fixed gives a bound orbit: the inertial
// velocity it stands for, v + omega x r, within the escape speed.
bool earthFixedFits(const EcefVector &velocity, const EcefVector &coRotating, double escape) {
    return magnitude(plus(velocity, coRotating)) <= kEscapeAllowance * escape;
}

// The bound of low .. high that value is beyond, if any.
std::optional<double> boundBroken(double value, double low, double high) {
    if (value < low) return low;
    if (value > high) return high;
    return std::nullopt;
}

// How many of a group of numbers fail, as a finding of code with the
// group's size for its limit.
template <class Valid>
Finding failing(int code, std::initializer_list<double> numbers, Valid valid) {
    int count = 0;
    for (double x : numbers) count += !valid(x);
    if (count == 0) return std::nullopt;
    return findingOf(code, count, static_cast<double>(numbers.size()));
}

}  // namespace

Finding notFinite(int code, std::initializer_list<double> numbers) {
    return failing(code, numbers, [](double x) { return std::isfinite(x); });
}

Finding invalidSigmas(const ErrorSigmas &s) {
    return failing(TWOSTAR_CHECK_SIGMAS_INVALID,
                   {s.timeDifference, s.frequencyDifference, s.satPosition, s.satVelocity}, validDeviation);
}

Finding radiusFinding(int code, const SatState &sat) {
    const double radius = magnitude(positionOf(sat));
    const std::optional<double> bound = boundBroken(radius, kMinSatelliteRadius, kMaxSatelliteRadius);
    if (!bound) return std::nullopt;
    const int fits = fittingPower(kKiloOrMilli, [&](double scale) {
        return !boundBroken(radius * scale, kMinSatelliteRadius, kMaxSatelliteRadius);
    });
    return findingOf(code, radius, *bound, fits);
}

Finding velocityFinding(int inertialCode, int speedCode, const SatState &sat) {
    const EcefVector position = positionOf(sat), velocity = velocityOf(sat);
    const EcefVector coRotating = coRotation(position);
    const double escape = std::sqrt(2 * kGravitationalParameter / magnitude(position));
    if (earthFixedFits(velocity, coRotating, escape)) return std::nullopt;
    const double inertialSpeed = magnitude(plus(velocity, coRotating));
    // As an inertial velocity it needs only to be within the escape speed.
    if (magnitude(velocity) <= kEscapeAllowance * escape) return findingOf(inertialCode, inertialSpeed, escape);
    const int fits = fittingPower(kMilli, [&](double scale) {
        return earthFixedFits(scaled(velocity, scale), coRotating, escape);
    });
    return findingOf(speedCode, inertialSpeed, escape, fits);
}

Finding separationFinding(const SatState &sat1, const SatState &sat2) {
    const double distance = magnitude(minus(positionOf(sat1), positionOf(sat2)));
    if (distance >= kMinSatelliteSeparation) return std::nullopt;
    return findingOf(TWOSTAR_CHECK_SATELLITES_COINCIDE, distance, kMinSatelliteSeparation);
}

Finding latitudeFinding(int code, const GeoPoint &site) {
    const std::optional<double> bound = boundBroken(site.lat, -kMaxLatitude, kMaxLatitude);
    if (!bound) return std::nullopt;
    return findingOf(code, site.lat, *bound);
}

Finding heightFinding(int code, const GeoPoint &site) {
    const std::optional<double> bound = boundBroken(site.height, kLowestSite, kHighestSite);
    if (!bound) return std::nullopt;
    return findingOf(code, site.height, *bound);
}

Finding horizonFinding(int code, const GeoPoint &site, const SatState &sat) {
    const double degrees = elevation(site, geoToEcef(site), positionOf(sat));
    if (!(degrees < 0)) return std::nullopt;
    return findingOf(code, degrees, 0);
}

Finding carrierFinding(int code, double carrier) {
    const std::optional<double> bound = boundBroken(carrier, kMinCarrier, kMaxCarrier);
    if (!bound) return std::nullopt;
    const int fits = fittingPower(kCarrierUnits, [&](double scale) {
        return kLowestBand <= carrier * scale && carrier * scale <= kHighestBand;
    });
    return findingOf(code, carrier, *bound, fits);
}

}  // namespace twostar
