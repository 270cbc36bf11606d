/*
 * Adds independent Gaussian errors to a copy of a scenario, leaving its stations, carrier
 * frequencies and emitter untouched.
 */
#include "support/draws.h"

#include <initializer_list>

namespace twostar::testing {

Scenario withErrors(const Scenario &truth, const ErrorSigmas &sigmas, std::mt19937_64 &random) {
    std::normal_distribution<double> normal;
    Scenario s = truth;
    // The order of the sixteen draws is part of a seeded result: swapping loops, or skipping a
    // zero sigma, would hand later fields other values.
    for (double *measured : {&s.dtoTarget, &s.dtoRef}) *measured += sigmas.timeDifference * normal(random);
    for (double *measured : {&s.dfoTarget, &s.dfoRef})
        *measured += sigmas.frequencyDifference * normal(random);
    for (SatState *sat : {&s.sat1, &s.sat2}) {
        for (double *position : {&sat->x, &sat->y, &sat->z}) *position += sigmas.satPosition * normal(random);
        for (double *velocity : {&sat->vx, &sat->vy, &sat->vz})
            *velocity += sigmas.satVelocity * normal(random);
    }
    return s;
}

}  // namespace twostar::testing
