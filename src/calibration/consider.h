// The errors a fix does not solve for, carried into its ellipse: those a
// calibration leaves in the states and offsets, and the emitter's height.
#pragma once

#include <span>

#include "quality/ellipse.h"
#include "twostar.h"

namespace twostar {

// TwoStar_ERRC past its null checks.
ConsiderQuality assessWithPrior(const Measurement &measurement, const FixPrior &prior, const GeoPoint &point);

// What the calibration's common errors and the height's add to the
// covariance of a combined position: M^-1 T C T^T M^-1 and the height's
// share, M and T summed over the measurements as given to the combined fix
// (weighted by their own residual covariance).
Symmetric2 combinedConsider(std::span<const Measurement> measurements, const FixPrior &prior,
                            const GeoPoint &position);

// No ellipse: the quality of status, every other magnitude +infinity.
ConsiderQuality unresolvedConsider(int status);

}  // namespace twostar
