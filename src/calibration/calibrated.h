// A target measurement in the form every fix takes, with a calibration's
// corrections, and the checks of a fix's prior.
#pragma once

#include "twostar.h"

namespace twostar {

inline constexpr double kLowestHeight = -1000, kHighestHeight = 10000;  // metres, an assumed height's range

// The measurement with corrected states and the anchor as its reference,
// whose measured values are replaced by those the corrected states and the
// calibrated offsets predict: dtoRef = dto - (residual - (pd(m) - pd(anchor))) / c,
// which leaves the anchor's own values exactly where its residual is 0 and
// the states are its own.
Measurement calibratedMeasurement(const Measurement &measurement, const Calibration &calibration);

// A prior that can be used: no calibration or a usable one, a height in
// range and a height sigma that is a valid deviation.
bool usablePrior(const FixPrior &prior);

}  // namespace twostar
