/*
 * Supplies the fixed inputs of the demonstration. One function places the satellites, stations and
 * search area, the other chooses the emitter, biases, noise and seed. The geometry sets no emitter
 * itself; the simulation settings bring it.
 */
#include "demo.h"

#include <cmath>
#include <numbers>

namespace twostar::cli {

namespace {

constexpr double kGeostationaryRadiusMeters = 42164172.0;

// Spherical to Cartesian, in metres, with the velocity passed through. A latitude of 0.02° puts
// the satellite about 14.7 km north of the equatorial plane.
SatState onGeostationaryArc(double lonDegrees, double latDegrees, double vx, double vy, double vz) {
    const double lon = lonDegrees * std::numbers::pi / 180, lat = latDegrees * std::numbers::pi / 180;
    return {kGeostationaryRadiusMeters * std::cos(lat) * std::cos(lon),
            kGeostationaryRadiusMeters * std::cos(lat) * std::sin(lon),
            kGeostationaryRadiusMeters * std::sin(lat),
            vx,
            vy,
            vz};
}

}  // namespace

Scenario demoGeometry() {
    Scenario s;
    s.description = "twostar demo: two geostationary satellites at 10°E and 13°E";
    s.sat1 = onGeostationaryArc(10.0, 0.02, 1.1, -2.3, 3.2);
    s.sat2 = onGeostationaryArc(13.0, -0.03, -0.8, 1.9, -2.6);
    s.station1 = {11.61, 48.08, 560};
    s.station2 = {11.63, 48.09, 565};
    s.refSite = {4.90, 52.37, 10};
    s.carriers = {14.2505e9, 11.4505e9, 14.1980e9, 11.3980e9};
    s.searchArea = SearchArea{30, 58, 0, 40};
    return s;
}

// The seed is a constant, not taken from the clock.
SimulationSettings demoSimulation() {
    SimulationSettings settings;
    settings.emitter = {24.0, 41.5, 0};
    settings.timeBiasSeconds = 1.3e-6;
    settings.frequencyBiasHertz = 0.75;
    settings.noise = {20e-9, 0.01};
    settings.seed = 2024;
    return settings;
}

}  // namespace twostar::cli
