// The built-in demonstration: a realistic geostationary scenario, solved,
// traced, mapped and reported.
#pragma once

#include "scenario.h"
#include "simulate.h"

namespace twostar::cli {

// Two satellites 3 degrees apart on the geostationary arc with station-keeping
// drift of a few m/s, stations and a reference in their coverage.
Scenario demoGeometry();

// The emitter and the measurement errors the demo simulates.
SimulationSettings demoSimulation();

}  // namespace twostar::cli
