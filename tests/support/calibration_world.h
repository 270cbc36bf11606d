// A geostationary pair seen by reference emitters at known sites: truth,
// believed states with drawn ephemeris errors, and every measurement made
// by the reference models from the truth.
#pragma once

#include <random>
#include <vector>

#include "support/scenario.h"
#include "twostar.h"

namespace twostar::testing {

struct CalibrationWorld {
    Setup truth;                       // the true satellites, stations, target and offsets
    std::vector<GeoPoint> sites;       // the references' sites
    double dtoSigma = 10e-9;           // s, of every measured time difference
    double dfoSigma = 1e-3;            // Hz, of every measured frequency difference
    double positionSigma = 1000;       // m, per ECEF component of each satellite
    double velocitySigma = 0.05;       // m/s
};

// The default setup with four references spread over the satellites'
// footprint around the target at (21, 45).
CalibrationWorld fourReferences();

// One draw: believed states, the references' and the target's measurements.
struct CalibrationDraw {
    CalibrationSetup setup;
    std::vector<ReferenceEmitter> references;
    Measurement target;  // with the believed states and the first reference
};

// Errors drawn from random unless exact: then the believed states are the
// true ones and no measurement has noise.
CalibrationDraw draw(const CalibrationWorld &world, std::mt19937_64 *random);

}  // namespace twostar::testing
