// Gauss-Newton refinement of a rough position onto both lines and the ellipsoid.
#pragma once

#include <optional>

#include "models/models.h"
#include "twostar.h"

namespace twostar {

inline constexpr int kRefinePasses = 20;

// Twenty passes through the normal equations of the time-difference,
// frequency-difference and ellipsoid equations, starting from start (height
// included). Empty when a pass met a singular normal matrix.
std::optional<GeoPoint> refineFix(const TdoaResidual &tdoa, const FdoaResidual &fdoa,
                                  const GeoPoint &start);

}  // namespace twostar
