// Measurements predicted by the library's own models, for planning and tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "scenario.h"

namespace twostar::cli {

struct SimulationSettings {
    GeoPoint emitter{};
    double timeBiasSeconds = 0;     // added to both time differences
    double frequencyBiasHertz = 0;  // added to both frequency differences
    MeasurementDeviations noise;    // Gaussian, drawn for each measured difference, target's and reference's
    std::uint64_t seed = 1;
    // Gaussian errors of each ECEF component of each satellite's state, drawn once and written into the
    // scenarios' states, while every measurement comes from the true ones.
    double ephemerisErrorMeters = 0, ephemerisErrorMetersPerSecond = 0;
    std::vector<GeoPoint> referenceSites;  // further references, each given its measurement
};

// The noise-free measurements of an emitter, with the biases added.
Measurements predictMeasurements(const Scenario &geometry, const GeoPoint &emitter, double timeBiasSeconds,
                                 double frequencyBiasHertz);

// Scenarios of geometry with measurements of settings.emitter, one after
// another, each with its own noise draw from one seeded sequence (the same
// on every platform).
class Simulator {
public:
    Simulator(const Scenario &geometry, const SimulationSettings &settings);
    Scenario next();
    // The scenario with the measurements before noise, biases included.
    const Scenario &noiseFree() const { return scenario_; }

private:
    class Gaussian {
    public:
        explicit Gaussian(std::uint64_t seed) : engine_(seed) {}
        double next();

    private:
        double uniform();
        std::mt19937_64 engine_;
    };

    Scenario scenario_;  // with the noise-free measurements
    MeasurementDeviations noise_;
    bool noisy_;
    Gaussian gaussian_;
};

// The first count scenarios of a Simulator.
std::vector<Scenario> simulate(const Scenario &geometry, const SimulationSettings &settings, int count);

}  // namespace twostar::cli
