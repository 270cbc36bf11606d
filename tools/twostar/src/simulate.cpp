#include "simulate.h"

#include <cmath>
#include <numbers>
#include <random>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "models/models.h"

namespace twostar::cli {

namespace {

// Box-Muller on the 64-bit Mersenne Twister, whose sequence the standard
// fixes; std::normal_distribution differs between standard libraries.
class Gaussian {
public:
    explicit Gaussian(std::uint64_t seed) : engine_(seed) {}
    double next() {
        const double u1 = 1 - uniform();  // (0, 1]: keeps the logarithm finite
        const double u2 = uniform();
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }

private:
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }  // [0, 1)
    std::mt19937_64 engine_;
};

}  // namespace

Measurements predictMeasurements(const Scenario &g, const GeoPoint &emitter, double timeBiasSeconds,
                                 double frequencyBiasHertz) {
    const Geometry geometry = makeGeometry(g.sat1, g.sat2, g.station1, g.station2, g.refSite);
    const EcefVector e = geoToEcef(emitter), &ref = geometry.refSite;
    const Carriers &c = g.carriers;
    return {pathDifference(e, geometry) / kSpeedOfLight + timeBiasSeconds,
            dopplerDifference(e, geometry, c.fUpTargetHertz, c.fDownTargetHertz) + frequencyBiasHertz,
            pathDifference(ref, geometry) / kSpeedOfLight + timeBiasSeconds,
            dopplerDifference(ref, geometry, c.fUpRefHertz, c.fDownRefHertz) + frequencyBiasHertz};
}

std::vector<Scenario> simulate(const Scenario &geometry, const SimulationSettings &settings, int count) {
    const Measurements exact =
        predictMeasurements(geometry, settings.emitter, settings.timeBiasSeconds, settings.frequencyBiasHertz);
    const bool noisy = settings.noise.dtoSeconds > 0 || settings.noise.dfoHertz > 0;
    // The satellites' uncertainty stays the geometry's; the measurements' is the noise's.
    StandardDeviations deviations = geometry.standardDeviations.value_or(StandardDeviations{});
    deviations.measurements = settings.noise;
    Gaussian gaussian(settings.seed);
    std::vector<Scenario> scenarios;
    for (int i = 0; i < count; ++i) {
        Scenario s = geometry;
        s.emitter = settings.emitter;
        s.measurements = exact;
        if (noisy) {
            s.measurements->dtoTargetSeconds += settings.noise.dtoSeconds * gaussian.next();
            s.measurements->dfoTargetHertz += settings.noise.dfoHertz * gaussian.next();
            s.standardDeviations = deviations;
        }
        scenarios.push_back(std::move(s));
    }
    return scenarios;
}

}  // namespace twostar::cli
