#include "calibration/consider.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "calibration/calibrated.h"
#include "calibration/normal.h"
#include "geodesy/constants.h"
#include "models/models.h"
#include "models/vector3.h"
#include "multi/weighting.h"
#include "numerics/numerics.h"
#include "quality/assess.h"
#include "quality/sensitivity.h"

namespace twostar {

namespace {

constexpr std::size_t kStates = TWOSTAR_STATE_COUNT, kParameters = TWOSTAR_PARAMETER_COUNT;

using ParameterRow = std::array<double, kParameters>;

void putVectors(ParameterRow &row, std::size_t at, const EcefVector &a, const EcefVector &b) {
    row[at] = a.x, row[at + 1] = a.y, row[at + 2] = a.z;
    row[at + 3] = b.x, row[at + 4] = b.y, row[at + 5] = b.z;
}

ParameterRow rowOf(const SatelliteGradient &g) {
    ParameterRow row{};
    putVectors(row, 0, g.position1, g.velocity1);
    putVectors(row, 6, g.position2, g.velocity2);
    return row;
}

// The target residuals' gradients with respect to the calibration's
// parameters: the target term's with respect to the states (the reference
// term is the calibration's, whose errors are the offsets'), and the offsets
// entering as they are, the time offset in metres per second.
struct ParameterRows {
    ParameterRow tdoa, fdoa;
};

ParameterRows parameterRows(const Geometry &g, const Carriers &carriers, const EcefVector &at) {
    const SatelliteGradients target = termSatelliteGradients(g, at, carriers.upTarget, carriers.downTarget);
    ParameterRows rows = {rowOf(target.tdoa), rowOf(target.fdoa)};
    rows.tdoa[kStates] = kSpeedOfLight;
    rows.fdoa[kStates + 1] = 1;
    return rows;
}

double quadratic(const ParameterRow &a, const double *covariance, const ParameterRow &b) {
    double sum = 0;
    for (std::size_t i = 0; i < kParameters; ++i)
        for (std::size_t j = 0; j < kParameters; ++j) sum += a[i] * covariance[kParameters * i + j] * b[j];
    return sum;
}

Symmetric2 sandwich(const ParameterRows &r, const double *covariance) {
    return {quadratic(r.tdoa, covariance, r.tdoa), quadratic(r.tdoa, covariance, r.fdoa),
            quadratic(r.fdoa, covariance, r.fdoa)};
}

Symmetric2 plus(const Symmetric2 &a, const Symmetric2 &b) { return {a.xx + b.xx, a.xy + b.xy, a.yy + b.yy}; }
Symmetric2 less(const Symmetric2 &a, const Symmetric2 &b) { return {a.xx - b.xx, a.xy - b.xy, a.yy - b.yy}; }

struct Shift {
    double east, north;
};


// The residuals' change per metre upwards.
Pair upwards(const Geometry &g, double upTarget, const GeoPoint &point) {
    const PointGradients gradients = pointGradients(g, upTarget, geoToEcef(point));
    const EcefVector up = upAt(point);
    return {dot(gradients.tdoa, up), dot(gradients.fdoa, up)};
}

// A^-1 g: where the fix moves when the emitter stands a unit along the
// direction whose residual gradient is g, since the fix solves A d = g there.
Shift solved(const SurfaceJacobian &a, const Pair &g) {
    const double det = a.tdoaEast * a.fdoaNorth - a.tdoaNorth * a.fdoaEast;
    return {(a.fdoaNorth * g.tdoa - a.tdoaNorth * g.fdoa) / det, (a.tdoaEast * g.fdoa - a.fdoaEast * g.tdoa) / det};
}

Symmetric2 outer(const Shift &d, double variance) {
    return {variance * d.east * d.east, variance * d.east * d.north, variance * d.north * d.north};
}

// A covariance that rounding has not broken: finite, with variances not below 0
// (a calibration's far out of scale can lose them to cancellation).
bool usableCovariance(const Symmetric2 &c) {
    return std::isfinite(c.xx) && std::isfinite(c.xy) && std::isfinite(c.yy) && c.xx >= 0 && c.yy >= 0;
}

Carriers carriersOf(const Measurement &m) { return {m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef}; }

}  // namespace

ConsiderQuality unresolvedConsider(int status) {
    return {unresolvedQuality(status), kInfinity, kInfinity, kInfinity, kInfinity, kInfinity, kInfinity,
            kInfinity, kInfinity,      kInfinity, kInfinity, kInfinity, 0};
}

ConsiderQuality assessWithPrior(const Measurement &m, const FixPrior &prior, const GeoPoint &point) {
    if (!usablePrior(prior)) return unresolvedConsider(TWOSTAR_QUALITY_INVALID_INPUT);
    const Calibration *calibration = prior.calibration;
    const Measurement used = calibration ? calibratedMeasurement(m, *calibration) : m;
    const Geometry g = makeGeometry(used.sat1, used.sat2, used.station1, used.station2, used.refSite);
    const Carriers carriers = carriersOf(used);
    const FixQuality base = assessFix(g, {used.dtoTarget, used.dfoTarget, used.dtoRef, used.dfoRef}, carriers,
                                      point, calibration ? ErrorSigmas{m.sigmas.timeDifference,
                                                                       m.sigmas.frequencyDifference, 0, 0}
                                                         : m.sigmas);
    if (base.status != TWOSTAR_QUALITY_OK) {
        ConsiderQuality q = unresolvedConsider(base.status);
        q.quality = base;
        return q;
    }
    const EcefVector at = geoToEcef(point);
    const SurfaceJacobian a = surfaceJacobian(g, carriers.upTarget, point);
    const ErrorSigmas noiseOnly = {m.sigmas.timeDifference, m.sigmas.frequencyDifference, 0, 0};
    const SatelliteGradients satellites = residualSatelliteGradients(residualTerms(g, carriers, at));
    Symmetric2 residuals, noise;
    if (calibration) {
        // The target's measured differences alone: the reference's noise is in the offsets.
        const double path = m.sigmas.timeDifference * kSpeedOfLight;
        noise = {path * path, 0, m.sigmas.frequencyDifference * m.sigmas.frequencyDifference};
        residuals = plus(noise, sandwich(parameterRows(g, carriers, at), calibration->covariance));
    } else {
        noise = residualCovariance(satellites, noiseOnly);
        residuals = residualCovariance(satellites, m.sigmas);
    }
    const Symmetric2 noisePosition = positionCovariance(a, noise);
    Symmetric2 whole = positionCovariance(a, residuals);
    const Shift shift = solved(a, upwards(g, carriers.upTarget, point));
    // Added only where given, so that without it the ellipse keeps TwoStar_ERR's bits.
    if (prior.heightSigma > 0) whole = plus(whole, outer(shift, prior.heightSigma * prior.heightSigma));
    if (!usableCovariance(whole) || !std::isfinite(shift.east) || !std::isfinite(shift.north))
        return unresolvedConsider(TWOSTAR_QUALITY_NOT_FINITE);
    const ErrorEllipse ellipse = ellipseOf(whole);
    FixQuality quality = base;
    quality.semiMajor = ellipse.semiMajor;
    quality.semiMinor = ellipse.semiMinor;
    quality.orientation = ellipse.orientation;
    quality.cep50 = cep50(ellipse.semiMajor, ellipse.semiMinor);
    const Symmetric2 consider = less(positionCovariance(a, residuals), noisePosition);
    // Rounding can take the ratio a hair beyond 1.
    const double correlation = std::clamp(residuals.xy / std::sqrt(residuals.xx * residuals.yy), -1.0, 1.0);
    return {quality,
            whole.xx,
            whole.yy,
            whole.xy,
            noisePosition.xx,
            noisePosition.yy,
            noisePosition.xy,
            consider.xx,
            consider.yy,
            consider.xy,
            shift.east,
            shift.north,
            std::isfinite(correlation) ? correlation : 0};
}

Symmetric2 combinedConsider(std::span<const Measurement> measurements, const FixPrior &prior,
                            const GeoPoint &position) {
    const EcefVector at = geoToEcef(position);
    // M = sum A^T N^-1 A, T = sum A^T N^-1 [G I], h = sum A^T N^-1 g_up.
    Symmetric2 normal = {0, 0, 0};
    std::array<ParameterRow, 2> t{};
    Pair h = {0, 0};
    for (const Measurement &m : measurements) {
        const Geometry g = makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite);
        const Carriers carriers = carriersOf(m);
        const SurfaceJacobian a = surfaceJacobian(g, carriers.upTarget, position);
        const Symmetric2 n = residualCovariance(residualSatelliteGradients(residualTerms(g, carriers, at)), m.sigmas);
        const double det = n.xx * n.yy - n.xy * n.xy;
        const Symmetric2 w = {n.yy / det, -n.xy / det, n.xx / det};
        // Rows of A^T W: east and north, per time and frequency residual.
        const Pair east = {a.tdoaEast * w.xx + a.fdoaEast * w.xy, a.tdoaEast * w.xy + a.fdoaEast * w.yy};
        const Pair north = {a.tdoaNorth * w.xx + a.fdoaNorth * w.xy, a.tdoaNorth * w.xy + a.fdoaNorth * w.yy};
        normal.xx += east.tdoa * a.tdoaEast + east.fdoa * a.fdoaEast;
        normal.xy += east.tdoa * a.tdoaNorth + east.fdoa * a.fdoaNorth;
        normal.yy += north.tdoa * a.tdoaNorth + north.fdoa * a.fdoaNorth;
        if (prior.calibration) {
            const ParameterRows rows = parameterRows(g, carriers, at);
            for (std::size_t j = 0; j < kParameters; ++j) {
                t[0][j] += east.tdoa * rows.tdoa[j] + east.fdoa * rows.fdoa[j];
                t[1][j] += north.tdoa * rows.tdoa[j] + north.fdoa * rows.fdoa[j];
            }
        }
        const Pair up = upwards(g, carriers.upTarget, position);
        h.tdoa += dot(east, up);
        h.fdoa += dot(north, up);
    }
    const double det = normal.xx * normal.yy - normal.xy * normal.xy;
    const Symmetric2 inverse = {normal.yy / det, -normal.xy / det, normal.xx / det};
    // S = M^-1 T: the position's move per unit of each parameter's error.
    std::array<ParameterRow, 2> s{};
    for (std::size_t j = 0; j < kParameters; ++j) {
        s[0][j] = inverse.xx * t[0][j] + inverse.xy * t[1][j];
        s[1][j] = inverse.xy * t[0][j] + inverse.yy * t[1][j];
    }
    Symmetric2 consider = {0, 0, 0};
    if (prior.calibration) {
        const double *c = prior.calibration->covariance;
        consider = {quadratic(s[0], c, s[0]), quadratic(s[0], c, s[1]), quadratic(s[1], c, s[1])};
    }
    const Shift shift = {inverse.xx * h.tdoa + inverse.xy * h.fdoa, inverse.xy * h.tdoa + inverse.yy * h.fdoa};
    return plus(consider, outer(shift, prior.heightSigma * prior.heightSigma));
}

}  // namespace twostar
