#include "fix/multi.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

#include "fix/coarse.h"
#include "fix/locate.h"
#include "models/vector3.h"
#include "quality/assess.h"
#include "quality/chi_square.h"

// No std::ranges algorithms, and spans only from pointer and size: their
// function objects are variables of the standard library, and an unoptimised
// build would export them from the shared library.

namespace twostar {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Halvings of a step before the solve stops: the step is then a billionth
// of the Gauss-Newton step.
constexpr int kHalvings = 30;
// A normal matrix whose determinant is below this share of the product of
// its diagonal has lost it to the rounding of that product: singular.
constexpr double kDeterminantRounding = 1e-14;

// A time and a frequency quantity of one measurement.
struct Pair {
    double tdoa, fdoa;
};

double dot(const Pair &a, const Pair &b) { return a.tdoa * b.tdoa + a.fdoa * b.fdoa; }

// The lower triangular L of a covariance L L^T.
struct Cholesky2 {
    double l11, l21, l22;
};

Cholesky2 cholesky(const Symmetric2 &r) {
    const double l11 = std::sqrt(r.xx), l21 = r.xy / l11;
    return {l11, l21, std::sqrt(r.yy - l21 * l21)};
}

// L^-1 p, by forward substitution.
Pair whiten(const Cholesky2 &l, const Pair &p) {
    const double tdoa = p.tdoa / l.l11;
    return {tdoa, (p.fdoa - l.l21 * tdoa) / l.l22};
}

// The residuals' covariance at a point: measurement errors, and satellite
// errors through their target-minus-reference gradients.
Cholesky2 residualFactor(const WeightedMeasurement &m, const EcefVector &at) {
    const ResidualTerms terms = residualTerms(m.tdoa.geometry, m.carriers, at);
    return cholesky(residualCovariance(residualSatelliteGradients(terms), m.sigmas));
}

struct EastNorth {
    double east, north;  // metres
};

// The point reached by a step on the horizontal plane, dropped back onto the surface.
GeoPoint moved(const GeoPoint &point, const EastNorth &step) {
    const HorizontalFrame frame = horizontalFrame(point);
    const EcefVector x = geoToEcef(point);
    const EcefVector y = {x.x + step.east * frame.east.x + step.north * frame.north.x,
                          x.y + step.east * frame.east.y + step.north * frame.north.y,
                          x.z + step.east * frame.east.z + step.north * frame.north.z};
    const GeoPoint p = ecefToGeo(y);
    return {p.lon, p.lat, 0};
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
        n.matrix.xx += dot(perEast, perEast);
        n.matrix.xy += dot(perEast, perNorth);
        n.matrix.yy += dot(perNorth, perNorth);
        n.gradient.east += dot(perEast, r);
        n.gradient.north += dot(perNorth, r);
        n.cost += dot(r, r);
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

// The solve's result at its last position.
MultiSolve ending(std::span<const WeightedMeasurement> measurements, const GeoPoint &position, int iterations,
                  int status) {
    const NormalEquations n = normalEquations(measurements, position);
    const std::optional<Symmetric2> covariance = inverse(n.matrix);
    if (!covariance || !std::isfinite(n.cost))
        return {position, {kInfinity, 0, kInfinity}, kInfinity, iterations, TWOSTAR_MULTI_SINGULAR};
    return {position, *covariance, n.cost, iterations, status};
}

double distance(const GeoPoint &a, const GeoPoint &b) {
    return lengthForward(minus(geoToEcef(a), geoToEcef(b)));
}

bool finiteAndPositive(double sigma) { return std::isfinite(sigma) && sigma > 0; }

int degreesOfFreedom(std::size_t count) { return 2 * static_cast<int>(count) - 2; }

MultiFix report(std::span<const WeightedMeasurement> measurements, const MultiSolve &solve, int candidates,
                std::span<MeasurementFit> fits) {
    int outliers = 0;
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const MeasurementFit fit = fitAt(measurements[i], solve.position);
        outliers += fit.outlier;
        if (!fits.empty()) fits[i] = fit;
    }
    const ErrorEllipse ellipse = ellipseOf(solve.covariance);
    const int dof = degreesOfFreedom(measurements.size());
    return {.position = solve.position,
            .semiMajor = ellipse.semiMajor,
            .semiMinor = ellipse.semiMinor,
            .orientation = ellipse.orientation,
            .cep50 = cep50(ellipse.semiMajor, ellipse.semiMinor),
            .covarianceEast = solve.covariance.xx,
            .covarianceNorth = solve.covariance.yy,
            .covarianceEastNorth = solve.covariance.xy,
            .cost = solve.cost,
            .degreesOfFreedom = dof,
            .pValue = chiSquareUpperTail(solve.cost, dof),
            .outliers = outliers,
            .candidates = candidates,
            .iterations = solve.iterations,
            .status = solve.status};
}

}  // namespace

WeightedMeasurement weighted(const Measurement &m) {
    const Geometry g = makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite);
    return {TdoaResidual(g, m.dtoTarget, m.dtoRef),
            FdoaResidual(g, m.dfoTarget, m.dfoRef, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef),
            {m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef},
            m.sigmas};
}

bool weightable(const ErrorSigmas &s) {
    return finiteAndPositive(s.timeDifference) && finiteAndPositive(s.frequencyDifference) &&
           validDeviation(s.satPosition) && validDeviation(s.satVelocity);
}

MeasurementFit fitAt(const WeightedMeasurement &m, const GeoPoint &point) {
    const EcefVector at = geoToEcef(point);
    const Pair raw = {m.tdoa(at), m.fdoa(at)};
    const Pair normalised = whiten(residualFactor(m, at), raw);
    const bool outlier =
        std::fabs(normalised.tdoa) > kOutlierLimit || std::fabs(normalised.fdoa) > kOutlierLimit;
    return {raw.tdoa, raw.fdoa, normalised.tdoa, normalised.fdoa, outlier ? 1 : 0};
}

double combinedCost(std::span<const WeightedMeasurement> measurements, const GeoPoint &point) {
    double cost = 0;
    for (const WeightedMeasurement &m : measurements) {
        const MeasurementFit fit = fitAt(m, point);
        cost += fit.tdoaNormalised * fit.tdoaNormalised + fit.fdoaNormalised * fit.fdoaNormalised;
    }
    return cost;
}

MultiSolve solveFrom(std::span<const WeightedMeasurement> measurements, const GeoPoint &start) {
    GeoPoint position = {start.lon, start.lat, 0};
    for (int iteration = 1; iteration <= kMultiIterations; ++iteration) {
        const NormalEquations n = normalEquations(measurements, position);
        const std::optional<Symmetric2> c = inverse(n.matrix);
        if (!c || !std::isfinite(n.cost))
            return ending(measurements, position, iteration, TWOSTAR_MULTI_SINGULAR);
        EastNorth step = {-(c->xx * n.gradient.east + c->xy * n.gradient.north),
                          -(c->xy * n.gradient.east + c->yy * n.gradient.north)};
        // The step's length in its own standard deviations: d^T (J^T J) d = -g^T d.
        const double sigmas =
            std::sqrt(std::max(-(n.gradient.east * step.east + n.gradient.north * step.north), 0.0));
        if (std::hypot(step.east, step.north) < kSettledStep || sigmas < kSettledSigmas)
            return ending(measurements, moved(position, step), iteration, TWOSTAR_MULTI_OK);
        // A start far from the minimum can overshoot; a shorter step along
        // the same direction lowers the cost unless the minimum is reached.
        std::optional<GeoPoint> next;
        for (int halving = 0; halving < kHalvings && !next; ++halving) {
            const GeoPoint candidate = moved(position, step);
            if (combinedCost(measurements, candidate) < n.cost) next = candidate;
            step = {step.east / 2, step.north / 2};
        }
        if (!next) return ending(measurements, position, iteration, TWOSTAR_MULTI_NOT_CONVERGED);
        position = *next;
    }
    return ending(measurements, position, kMultiIterations, TWOSTAR_MULTI_NOT_CONVERGED);
}

std::vector<GeoPoint> startingPoints(std::span<const Measurement> measurements, const FixGrid &grid) {
    std::vector<GeoPoint> starts;
    const auto seen = [&starts](const GeoPoint &p) {
        return std::any_of(starts.begin(), starts.end(),
                           [&p](const GeoPoint &s) { return distance(s, p) < kSameStart; });
    };
    for (const Measurement &m : measurements) {
        const FixReport report = locate(m, grid);
        for (const FixSolution *s : {&report.primary, &report.secondary}) {
            if (s->status != TWOSTAR_FIX_FOUND && s->status != TWOSTAR_FIX_NOT_CONVERGED) continue;
            const GeoPoint onSurface = {s->point.lon, s->point.lat, 0};
            if (!seen(onSurface)) starts.push_back(onSurface);
        }
    }
    return starts;
}

MultiFix unresolvedMulti(int status) {
    return {.position = {kNoSolution, kNoSolution, kNoSolution},
            .semiMajor = kInfinity,
            .semiMinor = kInfinity,
            .orientation = 0,
            .cep50 = kInfinity,
            .covarianceEast = kInfinity,
            .covarianceNorth = kInfinity,
            .covarianceEastNorth = 0,
            .cost = kInfinity,
            .degreesOfFreedom = 0,
            .pValue = 0,
            .outliers = 0,
            .candidates = 0,
            .iterations = 0,
            .status = status};
}

MeasurementFit unresolvedFit() { return {kInfinity, kInfinity, kInfinity, kInfinity, 0}; }

MultiFix combine(std::span<const Measurement> measurements, const FixGrid &grid,
                 std::span<MeasurementFit> fits) {
    std::fill(fits.begin(), fits.end(), unresolvedFit());
    const bool valid = !measurements.empty() && tracableGrid(grid) &&
                       std::all_of(measurements.begin(), measurements.end(),
                                   [](const Measurement &m) { return weightable(m.sigmas); });
    if (!valid) return unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT);

    const std::vector<GeoPoint> starts = startingPoints(measurements, grid);
    std::vector<WeightedMeasurement> models;
    models.reserve(measurements.size());
    for (const Measurement &m : measurements) models.push_back(weighted(m));
    const std::span<const WeightedMeasurement> all(models.data(), models.size());
    // The first of equal costs is kept, so the result does not depend on ties.
    std::optional<MultiSolve> best;
    for (const GeoPoint &start : starts) {
        const MultiSolve solve = solveFrom(all, start);
        if (solve.status != TWOSTAR_MULTI_SINGULAR && (!best || solve.cost < best->cost)) best = solve;
    }
    const int candidates = static_cast<int>(starts.size());
    if (!best) {
        MultiFix none = unresolvedMulti(starts.empty() ? TWOSTAR_MULTI_NO_CANDIDATE : TWOSTAR_MULTI_SINGULAR);
        none.candidates = candidates;
        return none;
    }
    return report(all, *best, candidates, fits);
}

}  // namespace twostar
