// Scenarios with drawn errors, for simulations.
#pragma once

#include <random>

#include "support/scenario.h"
#include "twostar.h"

namespace twostar::testing {

// The scenario with every measured difference and (believed) satellite state
// drawn with the given errors; its emitter stays the truth.
Scenario withErrors(const Scenario &truth, const ErrorSigmas &sigmas, std::mt19937_64 &random);

}  // namespace twostar::testing
