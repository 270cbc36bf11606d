#include "multi/combine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "fix/coarse.h"
#include "fix/locate.h"
#include "models/sigmas.h"
#include "models/vector3.h"
#include "numerics/numerics.h"
#include "quality/assess.h"
#include "quality/chi_square.h"

// No std::ranges algorithms, and spans only from pointer and size: their
// function objects are variables of the standard library, and an unoptimised
// build would export them from the shared library.

namespace twostar {

namespace {

double distance(const GeoPoint &a, const GeoPoint &b) {
    return lengthForward(minus(geoToEcef(a), geoToEcef(b)));
}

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

std::vector<GeoPoint> startingPoints(std::span<const Measurement> measurements, const FixGrid &grid) {
    std::vector<GeoPoint> starts;
    const auto seen = [&starts](const GeoPoint &p) {
        return std::any_of(starts.begin(), starts.end(),
                           [&p](const GeoPoint &s) { return distance(s, p) < kSameStart; });
    };
    for (const Measurement &m : measurements) {
        const FixReport report = locate(m, {grid, kStandardSettings.elevationMask});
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
