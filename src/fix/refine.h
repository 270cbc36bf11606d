// Gauss-Newton refinement of a rough position onto both lines and the ellipsoid.
#pragma once

#include <optional>

#include "geodesy/geodesy.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

inline constexpr int kRefinePasses = 20;
// A pass that moves the position by no more than this in every coordinate
// leaves it where it is, but for the rounding its last digits keep moving by.
inline constexpr double kSettledMove = 1e-6;  // metres

// Where the passes of one refinement left the position.
struct Refinement {
    EcefVector position;  // metres, after the last pass made
    int passes;           // the last pass that moved position by more than kSettledMove; 0 if none did
    bool singular;        // a pass met a singular normal matrix and the passes stopped there
};

// Twenty passes through the normal equations of the time-difference,
// frequency-difference and ellipsoid equations, starting from start (height
// included), or fewer when a pass meets a singular normal matrix.
Refinement refine(const TdoaResidual &tdoa, const FdoaResidual &fdoa, const GeoPoint &start);

// The refined position as a geodetic point; empty when a pass met a singular
// normal matrix.
std::optional<GeoPoint> refineFix(const TdoaResidual &tdoa, const FdoaResidual &fdoa,
                                  const GeoPoint &start);

}  // namespace twostar
