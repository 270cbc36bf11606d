// The combined fix over calibrated measurements at an assumed height.
#pragma once

#include <span>

#include "multi/combine.h"
#include "twostar.h"

namespace twostar {

// TwoStar_MULTIC past its pointer checks: fits is empty or holds one record
// per measurement.
Combination combineWithPrior(std::span<const Measurement> measurements, const FixPrior &prior,
                             const FixSettings &settings, std::span<MeasurementFit> fits);

}  // namespace twostar
