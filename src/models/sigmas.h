// What a standard deviation of the errors must be to be used.
#pragma once

#include <cmath>

#include "twostar.h"

namespace twostar {

// A standard deviation as ErrorSigmas holds one: finite and not negative.
inline bool validDeviation(double sigma) { return std::isfinite(sigma) && sigma >= 0; }

// Every deviation of sigmas valid.
inline bool validSigmas(const ErrorSigmas &s) {
    return validDeviation(s.timeDifference) && validDeviation(s.frequencyDifference) &&
           validDeviation(s.satPosition) && validDeviation(s.satVelocity);
}

// Whether sigmas can weight a measurement: the measured differences'
// deviations positive and finite, the satellites' valid.
inline bool weightable(const ErrorSigmas &s) {
    return validSigmas(s) && s.timeDifference > 0 && s.frequencyDifference > 0;
}

}  // namespace twostar
