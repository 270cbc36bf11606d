/*
 * Builds fixed scenarios by changing only those members of a default Setup that shape the geometry
 * and passing it to makeScenario; whatever a function leaves alone keeps its default.
 */
#include "support/standard_scenarios.h"

#include <initializer_list>

namespace twostar::testing {

Scenario wideCrossing() { return makeScenario(Setup{}); }

Scenario shallowCrossing() {
    Setup u;
    u.sat1 = geostationary(10.0, {-1.688, -0.355, -0.118});
    u.sat2 = geostationary(13.0, {-1.0, -2.947, 0.033});
    u.emitter = {12.08, 16.66, 0};
    return makeScenario(u);
}

Scenario mirrorSolution() {
    Setup u;
    u.sat1 = geostationary(10.0, {0.4, -0.9, 0});
    u.sat2 = geostationary(12.5, {-0.7, 0.6, 0});
    u.emitter = {21.0, 25.0, 0};
    return makeScenario(u);
}

Scenario satellitesAtRest() {
    Setup u;
    // Pointers let the loop change u itself. Only the velocities are cleared, and the default
    // positions stay.
    for (SatState *sat : {&u.sat1, &u.sat2}) sat->vx = sat->vy = sat->vz = 0;
    return makeScenario(u);
}

Scenario noCrossing() {
    // The target is moved after makeScenario has run, so it alone disagrees with the geometry of
    // the wide crossing.
    Scenario s = wideCrossing();
    s.dfoTarget += 1e4;  // Hz, far beyond any Doppler difference of these satellites
    return s;
}

Scenario americas() {
    Setup u;
    u.sat1 = geostationary(-51.5, {0.4, -0.9, 2.6});
    u.sat2 = geostationary(-48.5, {-0.7, 0.6, -1.8});
    u.station1 = {-47.9, -15.8, 1100};
    u.station2 = {-46.6, -23.5, 760};
    u.refSite = {-58.4, -34.6, 25};
    u.emitter = {-75.9, 40.0, 0};
    return makeScenario(u);
}

}  // namespace twostar::testing
