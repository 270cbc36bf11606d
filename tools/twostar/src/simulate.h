// Measurements predicted by the library's own models, for planning and tests.
#pragma once

#include <cstdint>
#include <vector>

#include "scenario.h"

namespace twostar::cli {

struct SimulationSettings {
    GeoPoint emitter{};
    double timeBiasSeconds = 0;     // added to both time differences
    double frequencyBiasHertz = 0;  // added to both frequency differences
    StandardDeviations noise;       // Gaussian, added to the target's measurements
    std::uint64_t seed = 1;
};

// The noise-free measurements of an emitter, with the biases added.
Measurements predictMeasurements(const Scenario &geometry, const GeoPoint &emitter, double timeBiasSeconds,
                                 double frequencyBiasHertz);

// count scenarios of geometry with measurements of settings.emitter, each
// with its own noise draw from one seeded sequence (the same on every platform).
std::vector<Scenario> simulate(const Scenario &geometry, const SimulationSettings &settings, int count);

}  // namespace twostar::cli
