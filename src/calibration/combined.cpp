#include "calibration/combined.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "calibration/calibrated.h"
#include "calibration/consider.h"
#include "multi/solve.h"
#include "multi/weighting.h"
#include "quality/chi_square.h"

// Spans only from pointer and size, as in the combined fix: the standard
// library's range helpers would otherwise be exported by an unoptimised build.

namespace twostar {

namespace {

bool hasPosition(const MultiFix &f) {
    return f.status == TWOSTAR_MULTI_OK || f.status == TWOSTAR_MULTI_NOT_CONVERGED ||
           f.status == TWOSTAR_MULTI_AMBIGUOUS;
}

// What the combined fix weights a calibrated measurement by: its satellites'
// errors are the calibration's, common to all, and its measured differences
// the target's alone, which the fix's doubling for target and reference
// would otherwise count twice.
Measurement weightedAsTarget(Measurement m) {
    m.sigmas = {m.sigmas.timeDifference / std::numbers::sqrt2, m.sigmas.frequencyDifference / std::numbers::sqrt2,
                0, 0};
    return m;
}

// The position solved again on the surface at height, with its cost and fits.
MultiFix solvedAtHeight(const MultiFix &fix, std::span<const WeightedMeasurement> models, double height,
                        std::span<MeasurementFit> fits) {
    const MultiSolve solve = solveFrom(models, fix.position, height);
    if (solve.status == TWOSTAR_MULTI_SINGULAR) return unresolvedMulti(TWOSTAR_MULTI_SINGULAR);
    MultiFix moved = fix;
    moved.position = solve.position;
    moved.covarianceEast = solve.covariance.xx;
    moved.covarianceNorth = solve.covariance.yy;
    moved.covarianceEastNorth = solve.covariance.xy;
    moved.cost = solve.cost;
    moved.pValue = chiSquareUpperTail(solve.cost, fix.degreesOfFreedom);
    moved.iterations = solve.iterations;
    moved.outliers = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const MeasurementFit fit = fitAt(models[i], solve.position);
        moved.outliers += fit.outlier;
        if (!fits.empty()) fits[i] = fit;
    }
    return moved;
}

// The fix's covariance with the common errors and the height's share added.
MultiFix withConsider(MultiFix fix, std::span<const Measurement> measurements, const FixPrior &prior) {
    const Symmetric2 added = combinedConsider(measurements, prior, fix.position);
    const Symmetric2 whole = {fix.covarianceEast + added.xx, fix.covarianceEastNorth + added.xy,
                              fix.covarianceNorth + added.yy};
    if (!(std::isfinite(whole.xx) && std::isfinite(whole.xy) && std::isfinite(whole.yy) && whole.xx >= 0 &&
          whole.yy >= 0))
        return unresolvedMulti(TWOSTAR_MULTI_SINGULAR);
    const ErrorEllipse ellipse = ellipseOf(whole);
    fix.covarianceEast = whole.xx;
    fix.covarianceNorth = whole.yy;
    fix.covarianceEastNorth = whole.xy;
    fix.semiMajor = ellipse.semiMajor;
    fix.semiMinor = ellipse.semiMinor;
    fix.orientation = ellipse.orientation;
    fix.cep50 = cep50(ellipse.semiMajor, ellipse.semiMinor);
    return fix;
}

}  // namespace

Combination combineWithPrior(std::span<const Measurement> measurements, const FixPrior &prior,
                             const FixSettings &settings, std::span<MeasurementFit> fits) {
    if (!usablePrior(prior))
        return {unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT), unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT), 0};
    std::vector<Measurement> used(measurements.begin(), measurements.end());
    if (prior.calibration)
        for (Measurement &m : used) m = weightedAsTarget(calibratedMeasurement(m, *prior.calibration));
    const std::span<const Measurement> all(used.data(), used.size());
    Combination c = combine(all, settings, fits);
    const bool moved = prior.assumedHeight != 0;
    std::vector<WeightedMeasurement> models;
    if (moved)
        for (const Measurement &m : used) models.push_back(weighted(m));
    std::vector<MeasurementFit> ignored;
    for (MultiFix *f : {&c.fix, &c.alternative}) {
        if (!hasPosition(*f)) continue;
        if (moved) *f = solvedAtHeight(*f, {models.data(), models.size()}, prior.assumedHeight, f == &c.fix ? fits : std::span<MeasurementFit>());
        if (hasPosition(*f) && (prior.calibration || prior.heightSigma > 0)) *f = withConsider(*f, all, prior);
    }
    return c;
}

}  // namespace twostar
