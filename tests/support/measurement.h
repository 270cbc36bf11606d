// Measurement records for the fixes over any grid and the combined fix, and
// scenarios with drawn errors.
#pragma once

#include <random>

#include "support/scenario.h"
#include "twostar.h"

namespace twostar::testing {

Measurement measurementOf(const Scenario &s, const ErrorSigmas &sigmas);

// The scenario with every measured difference and (believed) satellite state
// drawn with the given errors; its emitter stays the truth.
Scenario withErrors(const Scenario &truth, const ErrorSigmas &sigmas, std::mt19937_64 &random);

}  // namespace twostar::testing
