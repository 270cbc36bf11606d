// Weighted least squares of the satellites' state corrections and the
// station pair's offsets from reference emitters at known sites.
#pragma once

#include <span>

#include "twostar.h"

namespace twostar {

inline constexpr int kCalibrationIterations = 10;
// Corrections that move by less than this share of a prior deviation have settled.
inline constexpr double kSettledCorrection = 1e-9;
// References this close to the first, at its instant, are at one site: metres.
inline constexpr double kOneSite = 1;

// TwoStar_CALIBRATE past its null checks: fits is empty or holds one record
// per reference.
Calibration calibrate(const CalibrationSetup &setup, std::span<const ReferenceEmitter> references,
                      std::span<MeasurementFit> fits);

// No calibration: the setup's states and stations (0 for invalid input), no
// correction, and
// every magnitude +infinity.
Calibration unresolvedCalibration(const CalibrationSetup *setup, int status);

// A calibration whose corrections and covariance can be used.
bool usableCalibration(const Calibration &calibration);

// sat with the correction of one satellite (6 values from at: position,
// velocity) carried seconds from the epoch: position + dp + seconds dv.
SatState corrected(const SatState &sat, const double *correction, double seconds);

}  // namespace twostar
