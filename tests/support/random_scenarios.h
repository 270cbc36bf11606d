// Seeded random scenarios of geostationary pairs, and areas around their
// emitters: the exactness tests' and the benchmark's random sets.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "support/scenario.h"
#include "twostar.h"

namespace twostar::testing {

// Turns one seed into a stream of random satellite setups, the scenarios built from them, and
// search rectangles in latitude and longitude. Everything draws from the one generator, so the
// seed and the order of calls together fix the results: adding, dropping or moving a draw shifts
// those that follow. A caller takes a scenario from next and can hand it to area, which usually
// places the rectangle around that scenario's emitter.
class RandomScenarios {
public:
    explicit RandomScenarios(std::uint64_t seed) : random_(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    bool chance(double p) { return uniform(0, 1) < p; }

    EcefVector velocity(bool northSouth) {
        return {uniform(-3, 3), uniform(-3, 3), northSouth ? uniform(-4, 4) : 0.0};
    }

    Scenario next() { return makeScenario(setup()); }

    Setup setup() {
        Setup u;
        const double lon1 = uniform(-10, 150);
        // Uniform in the logarithm, so close pairs are as well covered as wide ones: half the
        // draws fall below sqrt(0.2 * 10), about 1.4 degrees.
        const double separation = std::exp(uniform(std::log(0.2), std::log(10.0)));
        const bool equatorial = chance(0.15);
        const double inclination = equatorial ? 0 : uniform(-0.1, 0.1);
        u.sat1 = geostationary(lon1, velocity(!equatorial), inclination);
        u.sat2 = geostationary(lon1 + separation, velocity(!equatorial && chance(0.8)), -inclination);
        const double mid = lon1 + separation / 2;
        const double spread = chance(0.5) ? 2 : 30;  // stations and reference near or far
        u.station1 = {mid + uniform(-spread, spread), uniform(-spread, spread) + 20, uniform(0, 500)};
        u.station2 = chance(0.3) ? u.station1 : GeoPoint{mid + uniform(-spread, spread), uniform(-spread, spread), 0};
        u.refSite = {mid + uniform(-spread, spread), uniform(-50, 50), uniform(0, 100)};
        u.emitter = {mid + uniform(-40, 40), uniform(-55, 55), 0};
        u.timeBias = uniform(-1e-5, 1e-5);
        u.frequencyBias = uniform(-50, 50);
        if (chance(0.3)) {
            u.fUpRef = u.fUpTarget;
            u.fDownRef = u.fDownTarget;
        }
        return u;
    }

    // Mostly around the emitter, where both lines pass, else anywhere.
    SearchArea area(const Scenario &s) {
        const double height = std::exp(uniform(std::log(0.05), std::log(40.0)));
        const double width = std::exp(uniform(std::log(0.05), std::log(60.0)));
        const bool around = chance(0.75);
        // Starting at most one height below the emitter keeps its latitude inside: latitude 50,
        // height 20 and a draw of 5 give 45 to 65.
        const double latMin = around ? s.emitter.lat - uniform(0, height) : uniform(-70, 60);
        const double lonMin = around ? s.emitter.lon - uniform(0, width) : uniform(-30, 160);
        return {latMin, latMin + height, lonMin, lonMin + width};
    }

private:
    std::mt19937_64 random_;
};

}  // namespace twostar::testing
