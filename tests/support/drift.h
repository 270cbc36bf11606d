// Satellites that drift over hours: near-geostationary orbits seen from the
// rotating Earth, and scenarios taken at chosen times along them.
#pragma once

#include "support/scenario.h"
#include "twostar.h"

namespace twostar::testing {

inline constexpr double kSiderealRate = 7.2921159e-5;  // rad/s, the Earth's rotation
inline constexpr double kSecondsPerHour = 3600;

// A slightly inclined, slightly eccentric geostationary orbit, to first order
// in inclination and eccentricity: the satellite swings north and south by
// the inclination, east and west by twice the eccentricity (radians) and in
// and out by the eccentricity, once a sidereal day each, while its mean
// longitude drifts.
struct NearGeostationaryOrbit {
    double lon;          // degrees east, mean longitude at t = 0
    double drift;        // degrees per hour eastward
    double inclination;  // degrees
    double nodePhase;    // degrees, argument of latitude at t = 0 (0: ascending node)
    double eccentricity;
    double anomalyPhase;  // degrees, mean anomaly at t = 0 (0: perigee)
};

// ECEF position and velocity seconds after t = 0.
SatState stateAt(const NearGeostationaryOrbit &orbit, double seconds);

// The default stations and reference site with the emitter at (43.3, 20.2).
Setup driftingSetup();

// Two well-kept satellites drifting slowly east, seen over hours. The lines of
// each measurement cross at the emitter and again near (41.5, -12.2) at first;
// as the satellites' north-south velocities change, that second crossing runs
// off to (150, -19) within six hours, and from 1.2 hours on the fix takes it
// for the primary solution.
struct DriftingPass {
    NearGeostationaryOrbit orbit1 = {10.0, 0.009, 0.0028, 93, 3e-5, 167};
    NearGeostationaryOrbit orbit2 = {12.5, 0.010, 0.0005, 230, 7e-5, 130};
    Setup setup = driftingSetup();

    // The exact measurements hours after t = 0.
    Scenario at(double hours) const;
};

// The drifting pass held still at one time: the same satellites, stations
// and reference for every measurement, which then differ only by their
// errors. Both crossings stay where they are, at hour 0 the emitter and
// (41.5, -12.2), some 3,500 km apart.
struct StillPass {
    DriftingPass pass;
    double heldAt = 0;  // hours

    Scenario at(double) const { return pass.at(heldAt); }
};

}  // namespace twostar::testing
