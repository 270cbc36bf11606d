// How close to zero the final residuals of a fix must come for it to count
// as found.
#pragma once

#include "geodesy/geodesy.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

inline constexpr double kSigmaShare = 0.01;  // of a residual's standard deviation
// Where no deviation is given: this many units of rounding (machine epsilon)
// of the sum of the magnitudes the residual adds up. Exact data of
// geostationary scenarios end within a few units; a refinement cut short by
// the twenty passes ends far above.
inline constexpr double kRoundingUnits = 32;

struct ResidualTolerance {
    double tdoa;  // metres
    double fdoa;  // Hz
};

// The tolerances at point: from the standard deviations of the measured
// differences where they are given (target and reference each carry one, so
// a residual's deviation is sqrt(2) times it), else from the rounding of the
// terms each residual sums at point.
ResidualTolerance residualTolerance(const ErrorSigmas &sigmas, const TdoaResidual &tdoa,
                                    const FdoaResidual &fdoa, const EcefVector &point);

}  // namespace twostar
