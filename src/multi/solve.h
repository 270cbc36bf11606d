// The weighted least-squares solve of many measurements on the ellipsoid
// surface, from one starting point.
#pragma once

#include <span>

#include "multi/weighting.h"
#include "quality/ellipse.h"
#include "twostar.h"

namespace twostar {

inline constexpr int kMultiIterations = 50;   // Gauss-Newton steps of one solve, at most
inline constexpr double kSettledStep = 1e-3;  // metres: a step this short ends a solve
// A step below this share of the position's own standard deviation along it
// ends a solve too: far from the truth (a large cost) rounding hides the
// cost change of millimetre steps along a long ellipse.
inline constexpr double kSettledSigmas = 1e-3;

struct MultiSolve {
    GeoPoint position;      // at the height solved on
    Symmetric2 covariance;  // m^2, east and north at position
    double cost;
    int iterations;
    int status;  // TWOSTAR_MULTI_OK, _SINGULAR or _NOT_CONVERGED
    int sweeps;  // evaluations of every measurement: the solve's work is sweeps times their number
};

// Gauss-Newton on the local east/north plane from start, each step halved
// until the cost falls; ends when a step is below kSettledStep or
// kSettledSigmas (OK), when no halving lowers the cost or after
// kMultiIterations steps (NOT_CONVERGED), or where the normal matrix is
// singular or the cost not finite (SINGULAR). The position is held on the
// surface height metres above the ellipsoid.
MultiSolve solveFrom(std::span<const WeightedMeasurement> measurements, const GeoPoint &start, double height = 0);

}  // namespace twostar
