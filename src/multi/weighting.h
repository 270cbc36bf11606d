// A measurement's residuals weighted by their covariance: whitened, so that
// the normalised pair is uncorrelated with unit variance.
#pragma once

#include <span>

#include "models/models.h"
#include "quality/ellipse.h"
#include "quality/sensitivity.h"
#include "twostar.h"

namespace twostar {

inline constexpr double kOutlierLimit = 3;  // normalised residual that flags a measurement

// A measurement with its residual models, ready to be evaluated anywhere.
struct WeightedMeasurement {
    TdoaResidual tdoa;
    FdoaResidual fdoa;
    Carriers carriers;
    ErrorSigmas sigmas;
    double copies;  // how many times the input holds this very record: its weight in every sum
};

WeightedMeasurement weighted(const Measurement &measurement, double copies = 1);

// A time and a frequency quantity of one measurement.
struct Pair {
    double tdoa, fdoa;
};

inline double dot(const Pair &a, const Pair &b) { return a.tdoa * b.tdoa + a.fdoa * b.fdoa; }

// The lower triangular L of a covariance L L^T.
struct Cholesky2 {
    double l11, l21, l22;
};

Cholesky2 cholesky(const Symmetric2 &covariance);

// L^-1 p, by forward substitution.
Pair whiten(const Cholesky2 &l, const Pair &p);

// The Cholesky factor of the residuals' covariance at a point: measurement
// errors, and satellite errors through their target-minus-reference gradients.
Cholesky2 residualFactor(const WeightedMeasurement &measurement, const EcefVector &at);

// One measurement's residuals at a point, raw and normalised: multiplied by
// the inverse Cholesky factor of their covariance. The time residual is
// normalised by its own deviation; the frequency residual is first cleared of
// the part its correlation with the time residual explains.
MeasurementFit fitAt(const WeightedMeasurement &measurement, const GeoPoint &point);

// The sum of the squared normalised residuals of all measurements at point,
// each counted as often as it was given.
double combinedCost(std::span<const WeightedMeasurement> measurements, const GeoPoint &point);

}  // namespace twostar
