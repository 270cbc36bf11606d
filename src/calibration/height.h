// Solutions moved from the ellipsoid onto the surface at an assumed height.
#pragma once

#include "twostar.h"

namespace twostar {

inline constexpr int kHeightPasses = 20;

// The solution refined again onto the surface height metres above the
// ellipsoid, from its point: Gauss-Newton on both residuals and the geodetic
// height; its residuals, passes and status (FOUND, NOT_CONVERGED, NOT_VISIBLE
// below mask, SINGULAR) taken there. A solution without a point is kept.
FixSolution atHeight(const FixSolution &solution, const Measurement &measurement, double height, double mask);

}  // namespace twostar
