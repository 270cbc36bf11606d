/*
 * Turns raw residuals into normalised ones and sums their squares into the cost that the solver
 * lowers. The weights depend on position: fitAt has residualFactor rebuild the covariance and its
 * factor at the queried point, then whitens with it, and combinedCost repeats that for every
 * measurement.
 */
#include "multi/weighting.h"

#include <cmath>

#include "quality/assess.h"

namespace twostar {

WeightedMeasurement weighted(const Measurement &m, double copies) {
    const auto [tdoa, fdoa] = residualsOf(m);
    return {tdoa, fdoa, {m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef}, m.sigmas, copies};
}

Cholesky2 cholesky(const Symmetric2 &r) {
    // Needs a positive definite matrix, otherwise a root or the division leaves the finite range.
    // With xx 4, xy 2, yy 5: l11 is 2, l21 is 1, l22 is 2.
    const double l11 = std::sqrt(r.xx), l21 = r.xy / l11;
    return {l11, l21, std::sqrt(r.yy - l21 * l21)};
}

Pair whiten(const Cholesky2 &l, const Pair &p) {
    const double tdoa = p.tdoa / l.l11;
    return {tdoa, (p.fdoa - l.l21 * tdoa) / l.l22};
}

Cholesky2 residualFactor(const WeightedMeasurement &m, const EcefVector &at) {
    const ResidualTerms terms = residualTerms(m.tdoa.geometry, m.carriers, at);
    return cholesky(residualCovariance(residualSatelliteGradients(terms), m.sigmas));
}

MeasurementFit fitAt(const WeightedMeasurement &m, const GeoPoint &point) {
    const EcefVector at = geoToEcef(point);
    const Pair raw = {m.tdoa(at), m.fdoa(at)};
    const Pair normalised = whiten(residualFactor(m, at), raw);
    // Either residual alone flags the measurement; a NaN residual compares false and does not.
    const bool outlier =
        std::fabs(normalised.tdoa) > kOutlierLimit || std::fabs(normalised.fdoa) > kOutlierLimit;
    return {raw.tdoa, raw.fdoa, normalised.tdoa, normalised.fdoa, outlier ? 1 : 0};
}

double combinedCost(std::span<const WeightedMeasurement> measurements, const GeoPoint &point) {
    double cost = 0;
    for (const WeightedMeasurement &m : measurements) {
        const MeasurementFit fit = fitAt(m, point);
        cost += m.copies * (fit.tdoaNormalised * fit.tdoaNormalised + fit.fdoaNormalised * fit.fdoaNormalised);
    }
    return cost;
}

}  // namespace twostar
