/*
 * Judges how well one pair of time and frequency residuals fixes a position on the surface.
 * Residual gradients are projected onto the local east and north axes to give a 2x2 Jacobian,
 * sensor and satellite errors give the residuals' covariance, and the inverse Jacobian carries
 * that covariance over to the position. assessFix runs these steps in order and stops with a
 * status at the first one whose result cannot support the next. The frame, the Jacobian and the
 * residual covariance also serve the solve over many measurements.
 */
#include "quality/assess.h"

#include <cmath>

#include "geodesy/constants.h"
#include "models/sigmas.h"
#include "models/vector3.h"
#include "numerics/numerics.h"

namespace twostar {

namespace {


double determinant(const SurfaceJacobian &a) { return a.tdoaEast * a.fdoaNorth - a.tdoaNorth * a.fdoaEast; }

// The lines run across the gradients, so they cross at the gradients' angle,
// folded into 0..90 degrees.
double crossingAngle(const SurfaceJacobian &a) {
    // Taking both magnitudes does the folding: gradients (1, 0) and (-1, 1) have determinant 1 and
    // dot product -1, which gives 45 degrees instead of 135.
    const double along = a.tdoaEast * a.fdoaEast + a.tdoaNorth * a.fdoaNorth;
    return std::atan2(std::fabs(determinant(a)), std::fabs(along)) / kDegToRad;
}

// sigma^2 times the products of matching components: one entry of J S J^T
// with S diagonal.
double satelliteCovariance(const SatelliteGradient &a, const SatelliteGradient &b, const ErrorSigmas &s) {
    // Passing the same gradient twice gives a variance; passing the time and the frequency
    // gradient gives their covariance.
    const double positions = dot(a.position1, b.position1) + dot(a.position2, b.position2);
    const double velocities = dot(a.velocity1, b.velocity1) + dot(a.velocity2, b.velocity2);
    return s.satPosition * s.satPosition * positions + s.satVelocity * s.satVelocity * velocities;
}

// One row of A^-1: the position error per unit of each residual's error.
struct Row2 {
    double perTdoa, perFdoa;
};

bool isFinite(const EcefVector &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool isFinite(const SurfaceJacobian &a) {
    return std::isfinite(a.tdoaEast) && std::isfinite(a.tdoaNorth) && std::isfinite(a.fdoaEast) &&
           std::isfinite(a.fdoaNorth);
}

bool isFinite(const Symmetric2 &c) {
    return std::isfinite(c.xx) && std::isfinite(c.xy) && std::isfinite(c.yy);
}

}  // namespace

HorizontalFrame horizontalFrame(const GeoPoint &point) {
    const double lambda = point.lon * kDegToRad, phi = point.lat * kDegToRad;
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    // Both axes are unit vectors at right angles, so dot products with them are lengths in metres.
    // At longitude 0, latitude 0 east is (0, 1, 0) and north is (0, 0, 1). The height plays no
    // part.
    return {{-sinLambda, cosLambda, 0}, {-sinPhi * cosLambda, -sinPhi * sinLambda, cosPhi}};
}

SurfaceJacobian surfaceJacobian(const Geometry &geometry, double upTarget, const GeoPoint &point) {
    const PointGradients g = pointGradients(geometry, upTarget, geoToEcef(point));
    const HorizontalFrame frame = horizontalFrame(point);
    return {dot(g.tdoa, frame.east), dot(g.tdoa, frame.north), dot(g.fdoa, frame.east),
            dot(g.fdoa, frame.north)};
}

Symmetric2 residualCovariance(const SatelliteGradients &g, const ErrorSigmas &s) {
    // Target and reference measurement err independently: a difference of two
    // has twice the variance of one.
    const double path = s.timeDifference * kSpeedOfLight;
    // The off-diagonal entry holds satellite errors alone: one satellite's error shifts both
    // residuals, while time and frequency measurement errors are taken as independent. A path
    // deviation of 3 adds 18 to the first entry.
    return {2 * path * path + satelliteCovariance(g.tdoa, g.tdoa, s), satelliteCovariance(g.tdoa, g.fdoa, s),
            2 * s.frequencyDifference * s.frequencyDifference + satelliteCovariance(g.fdoa, g.fdoa, s)};
}

// The position error d that cancels a residual error e: A d + e = 0, so the
// covariance of d is A^-1 R A^-T.
Symmetric2 positionCovariance(const SurfaceJacobian &a, const Symmetric2 &r) {
    // The determinant must not be zero; assessFix turns near-parallel lines away before calling.
    // For a Jacobian with diagonal 2, 4 and a covariance with diagonal 4, 16, the rows are (0.5,
    // 0) and (0, 0.25), and both position variances come out as 1.
    const double inverseDet = 1 / determinant(a);
    const Row2 east = {a.fdoaNorth * inverseDet, -a.tdoaNorth * inverseDet};
    const Row2 north = {-a.fdoaEast * inverseDet, a.tdoaEast * inverseDet};
    const auto covariance = [&r](const Row2 &i, const Row2 &j) {
        return i.perTdoa * j.perTdoa * r.xx + (i.perTdoa * j.perFdoa + i.perFdoa * j.perTdoa) * r.xy +
               i.perFdoa * j.perFdoa * r.yy;
    };
    return {covariance(east, east), covariance(east, north), covariance(north, north)};
}

FixQuality unresolvedQuality(int status) {
    // Errors are infinite so that they compare worse than any real fix, while the crossing angle
    // and the orientation are 0.
    return {kInfinity, kInfinity, kInfinity, 0, kInfinity, kInfinity, 0, kInfinity, status};
}

FixQuality assessFix(const Geometry &geometry, const Measurements &m, const Carriers &carriers,
                     const GeoPoint &point, const ErrorSigmas &sigmas) {
    // Written so that a latitude that is not a number passes on to the finiteness test.
    if (!validSigmas(sigmas) || std::fabs(point.lat) > 90)
        return unresolvedQuality(TWOSTAR_QUALITY_INVALID_INPUT);
    const EcefVector at = geoToEcef(point);
    const TdoaResidual tdoa(geometry, m.dtoTarget, m.dtoRef);
    const FdoaResidual fdoa(geometry, m.dfoTarget, m.dfoRef, carriers.upTarget, carriers.downTarget,
                            carriers.upRef, carriers.downRef);
    const double tdoaResidual = tdoa(at), fdoaResidual = fdoa(at);
    // Tested before residualsOnly exists, because residuals that are not finite must not be handed
    // out as results.
    if (!isFinite(at) || !std::isfinite(tdoaResidual) || !std::isfinite(fdoaResidual))
        return unresolvedQuality(TWOSTAR_QUALITY_NOT_FINITE);
    // From here on the residuals are known to be finite, so later failures still report them along
    // with the height.
    const auto residualsOnly = [&](int status) {
        FixQuality quality = unresolvedQuality(status);
        quality.tdoaResidual = tdoaResidual;
        quality.fdoaResidual = fdoaResidual;
        quality.height = point.height;
        return quality;
    };

    const SurfaceJacobian a = surfaceJacobian(geometry, carriers.upTarget, point);
    if (!isFinite(a)) return residualsOnly(TWOSTAR_QUALITY_NOT_FINITE);
    const double tdoaSlope = std::hypot(a.tdoaEast, a.tdoaNorth);
    const double fdoaSlope = std::hypot(a.fdoaEast, a.fdoaNorth);
    // A zero gradient gives its line no direction. This must come before the parallel test, where
    // both sides would be 0 and the case would be reported as parallel lines.
    if (tdoaSlope == 0 || fdoaSlope == 0) return residualsOnly(TWOSTAR_QUALITY_FLAT_RESIDUAL);
    // The determinant is the product of the slopes times the sine of the angle between the
    // gradients. Scaling by the slopes makes the limit independent of the residuals' differing
    // units: gradients (3, 0) and (0, 4) give 12 against 12, a sine of 1.
    if (std::fabs(determinant(a)) <= kParallelSine * tdoaSlope * fdoaSlope)
        return residualsOnly(TWOSTAR_QUALITY_PARALLEL_LINES);

    const SatelliteGradients satellites = residualSatelliteGradients(residualTerms(geometry, carriers, at));
    const Symmetric2 position = positionCovariance(a, residualCovariance(satellites, sigmas));
    // Finite inputs can still overflow in the products, so the covariance is tested before an
    // ellipse is drawn from it.
    if (!isFinite(position)) return residualsOnly(TWOSTAR_QUALITY_NOT_FINITE);
    const ErrorEllipse ellipse = ellipseOf(position);
    return {tdoaResidual,        fdoaResidual,
            point.height,        crossingAngle(a),
            ellipse.semiMajor,   ellipse.semiMinor,
            ellipse.orientation, cep50(ellipse.semiMajor, ellipse.semiMinor),
            TWOSTAR_QUALITY_OK};
}

}  // namespace twostar
