// What a standard deviation of the errors must be to be used.
#pragma once

#include "twostar.h"

namespace twostar {

// The magnitudes a positive standard deviation may have, in the unit of its
// field. A deviation enters the covariances squared (times c^2 = 9e16 for a
// time) and times geometric factors; the combined fix weights by the inverse
// of such sums and multiplies two weighted sums in a determinant. Within
// 1e-50 .. 1e50 a square lies within 1e-100 .. 1e100 and (c sigma)^2 below
// 1e117, so that those products, with geometric factors within 1e-30 .. 1e30,
// stay within about 1e-260 .. 1e260, inside the normal doubles (2.2e-308 ..
// 1.8e308): a deviation never leaves the finite numbers by its size alone,
// only a geometry can. Beyond the range a square soon overflows or underflows
// (1e200 s, 1e-200 Hz).
inline constexpr double kMinDeviation = 1e-50;
inline constexpr double kMaxDeviation = 1e50;

// A positive deviation within range; written so that NaN fails.
inline bool positiveDeviation(double sigma) { return kMinDeviation <= sigma && sigma <= kMaxDeviation; }

// A standard deviation as ErrorSigmas holds one: 0 (exactly known) or a
// positive deviation within range.
inline bool validDeviation(double sigma) { return sigma == 0 || positiveDeviation(sigma); }

// Every deviation of sigmas valid.
inline bool validSigmas(const ErrorSigmas &s) {
    return validDeviation(s.timeDifference) && validDeviation(s.frequencyDifference) &&
           validDeviation(s.satPosition) && validDeviation(s.satVelocity);
}

// Whether sigmas can weight a measurement: the measured differences'
// deviations positive, the satellites' valid.
inline bool weightable(const ErrorSigmas &s) {
    return validSigmas(s) && positiveDeviation(s.timeDifference) && positiveDeviation(s.frequencyDifference);
}

}  // namespace twostar
