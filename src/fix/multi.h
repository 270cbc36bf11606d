// One position from many measurements: a weighted least-squares solve on the
// ellipsoid surface over the time- and frequency-difference residuals of all.
#pragma once

#include <span>
#include <vector>

#include "models/models.h"
#include "quality/ellipse.h"
#include "quality/sensitivity.h"
#include "twostar.h"

namespace twostar {

inline constexpr int kMultiIterations = 50;   // Gauss-Newton steps of one solve, at most
inline constexpr double kSettledStep = 1e-3;  // metres: a step this short ends a solve
// A step below this share of the position's own standard deviation along it
// ends a solve too: far from the truth (a large cost) rounding hides the
// cost change of millimetre steps along a long ellipse.
inline constexpr double kSettledSigmas = 1e-3;
inline constexpr double kOutlierLimit = 3;  // normalised residual that flags a measurement
inline constexpr double kSameStart = 5;     // metres: starting points closer than this are one

// A measurement with its residual models, ready to be evaluated anywhere.
struct WeightedMeasurement {
    TdoaResidual tdoa;
    FdoaResidual fdoa;
    Carriers carriers;
    ErrorSigmas sigmas;
};

WeightedMeasurement weighted(const Measurement &measurement);

// Whether sigmas can weight a measurement: the measured differences' deviations
// positive and finite, the satellites' non-negative and finite.
bool weightable(const ErrorSigmas &sigmas);

// One measurement's residuals at a point, raw and normalised: multiplied by
// the inverse Cholesky factor of their covariance (residualCovariance there),
// so that the normalised pair is uncorrelated with unit variance. The time
// residual is normalised by its own deviation; the frequency residual is
// first cleared of the part its correlation with the time residual explains.
MeasurementFit fitAt(const WeightedMeasurement &measurement, const GeoPoint &point);

// The sum of the squared normalised residuals of all measurements at point.
double combinedCost(std::span<const WeightedMeasurement> measurements, const GeoPoint &point);

// One solve from one starting point.
struct MultiSolve {
    GeoPoint position;      // height 0
    Symmetric2 covariance;  // m^2, east and north at position
    double cost;
    int iterations;
    int status;  // TWOSTAR_MULTI_OK, _SINGULAR or _NOT_CONVERGED
};

// Gauss-Newton on the local east/north plane from start, each step halved
// until the cost falls; ends when a step is below kSettledStep or
// kSettledSigmas (OK), when no
// halving lowers the cost or after kMultiIterations steps (NOT_CONVERGED), or
// where the normal matrix is singular or the cost not finite (SINGULAR).
MultiSolve solveFrom(std::span<const WeightedMeasurement> measurements, const GeoPoint &start);

// The solutions of every measurement's own fix that TwoStar_FIX finds or
// gives unconverged, on the surface, in input order, without repeats.
std::vector<GeoPoint> startingPoints(std::span<const Measurement> measurements, const FixGrid &grid);

// No position: 999, +infinity for every magnitude, 0 for the rest.
MultiFix unresolvedMulti(int status);
MeasurementFit unresolvedFit();

// TwoStar_MULTI past its pointer checks; fits is empty or holds one record
// per measurement.
MultiFix combine(std::span<const Measurement> measurements, const FixGrid &grid,
                 std::span<MeasurementFit> fits);

}  // namespace twostar
