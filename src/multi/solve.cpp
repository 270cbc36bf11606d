#include "multi/solve.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "models/vector3.h"
#include "numerics/numerics.h"
#include "quality/assess.h"

namespace twostar {

namespace {

// Halvings of a step before the solve stops: the step is then a billionth
// of the Gauss-Newton step.
constexpr int kHalvings = 30;
// A normal matrix whose determinant is below this share of the product of
// its diagonal has lost it to the rounding of that product: singular.
constexpr double kDeterminantRounding = 1e-14;

struct EastNorth {
    double east, north;  // metres
};

// The point reached by a step on the horizontal plane, dropped back onto
// the surface at the point's height.
GeoPoint moved(const GeoPoint &point, const EastNorth &step) {
    const HorizontalFrame frame = horizontalFrame(point);
    const EcefVector x = geoToEcef(point);
    const EcefVector y = {x.x + step.east * frame.east.x + step.north * frame.north.x,
                          x.y + step.east * frame.east.y + step.north * frame.north.y,
                          x.z + step.east * frame.east.z + step.north * frame.north.z};
    const GeoPoint p = ecefToGeo(y);
    return {p.lon, p.lat, point.height};
}

// J^T J, J^T r and r^T r of the normalised residuals r and their Jacobian J
// on the horizontal plane.
struct NormalEquations {
    Symmetric2 matrix;
    EastNorth gradient;
    double cost;
};

NormalEquations normalEquations(std::span<const WeightedMeasurement> measurements, const GeoPoint &point) {
    const EcefVector at = geoToEcef(point);
    NormalEquations n = {{0, 0, 0}, {0, 0}, 0};
    for (const WeightedMeasurement &m : measurements) {
        const Cholesky2 l = residualFactor(m, at);
        const SurfaceJacobian j = surfaceJacobian(m.tdoa.geometry, m.carriers.upTarget, point);
        const Pair r = whiten(l, {m.tdoa(at), m.fdoa(at)});
        const Pair perEast = whiten(l, {j.tdoaEast, j.fdoaEast});
        const Pair perNorth = whiten(l, {j.tdoaNorth, j.fdoaNorth});
        n.matrix.xx += m.copies * dot(perEast, perEast);
        n.matrix.xy += m.copies * dot(perEast, perNorth);
        n.matrix.yy += m.copies * dot(perNorth, perNorth);
        n.gradient.east += m.copies * dot(perEast, r);
        n.gradient.north += m.copies * dot(perNorth, r);
        n.cost += m.copies * dot(r, r);
    }
    return n;
}

std::optional<Symmetric2> inverse(const Symmetric2 &a) {
    const double determinant = a.xx * a.yy - a.xy * a.xy;
    // Written so that a determinant that is not a number counts as singular.
    if (!(determinant > kDeterminantRounding * a.xx * a.yy)) return std::nullopt;
    const Symmetric2 inverted = {a.yy / determinant, -a.xy / determinant, a.xx / determinant};
    if (!std::isfinite(inverted.xx) || !std::isfinite(inverted.xy) || !std::isfinite(inverted.yy))
        return std::nullopt;
    return inverted;
}

// The solve's result at its last position, after sweeps evaluations of
// every measurement before this last one.
MultiSolve ending(std::span<const WeightedMeasurement> measurements, const GeoPoint &position, int iterations,
                  int status, int sweeps) {
    const NormalEquations n = normalEquations(measurements, position);
    const std::optional<Symmetric2> covariance = inverse(n.matrix);
    if (!covariance || !std::isfinite(n.cost))
        return {position, {kInfinity, 0, kInfinity}, kInfinity, iterations, TWOSTAR_MULTI_SINGULAR, sweeps + 1};
    return {position, *covariance, n.cost, iterations, status, sweeps + 1};
}

}  // namespace

MultiSolve solveFrom(std::span<const WeightedMeasurement> measurements, const GeoPoint &start, double height) {
    GeoPoint position = {start.lon, start.lat, height};
    int sweeps = 0;
    for (int iteration = 1; iteration <= kMultiIterations; ++iteration) {
        const NormalEquations n = normalEquations(measurements, position);
        ++sweeps;
        const std::optional<Symmetric2> c = inverse(n.matrix);
        if (!c || !std::isfinite(n.cost))
            return ending(measurements, position, iteration, TWOSTAR_MULTI_SINGULAR, sweeps);
        EastNorth step = {-(c->xx * n.gradient.east + c->xy * n.gradient.north),
                          -(c->xy * n.gradient.east + c->yy * n.gradient.north)};
        // The step's length in its own standard deviations: d^T (J^T J) d = -g^T d.
        const double sigmas =
            std::sqrt(std::max(-(n.gradient.east * step.east + n.gradient.north * step.north), 0.0));
        if (std::hypot(step.east, step.north) < kSettledStep || sigmas < kSettledSigmas)
            return ending(measurements, moved(position, step), iteration, TWOSTAR_MULTI_OK, sweeps);
        // A start far from the minimum can overshoot; a shorter step along
        // the same direction lowers the cost unless the minimum is reached.
        std::optional<GeoPoint> next;
        for (int halving = 0; halving < kHalvings && !next; ++halving) {
            const GeoPoint candidate = moved(position, step);
            ++sweeps;
            if (combinedCost(measurements, candidate) < n.cost) next = candidate;
            step = {step.east / 2, step.north / 2};
        }
        if (!next) return ending(measurements, position, iteration, TWOSTAR_MULTI_NOT_CONVERGED, sweeps);
        position = *next;
    }
    return ending(measurements, position, kMultiIterations, TWOSTAR_MULTI_NOT_CONVERGED, sweeps);
}

}  // namespace twostar
