// SGP4/SDP4: the analytic propagator the two-line elements are fitted with,
// giving the state in the TEME frame (true equator, mean equinox of date).
// Near-Earth orbits (period under 225 minutes) take the drag and zonal terms;
// deep-space orbits add the lunar-solar terms and, for 12-hour and 24-hour
// orbits, the resonance of the Earth's gravity field.
#pragma once

#include "orbits/tle.h"

namespace twostar::orbits {

// The state in TEME at one instant.
struct TemeState {
    double positionKm[3];
    double velocityKmPerS[3];
};

// The model's own error codes; a state that comes with Decayed is still computed.
enum class Sgp4Error {
    None = 0,
    Eccentricity = 1,           // mean eccentricity out of [-0.001, 1)
    MeanMotion = 2,             // mean motion not positive
    PerturbedEccentricity = 3,  // eccentricity after the lunar-solar terms out of [0, 1]
    SemiLatusRectum = 4,        // semi-latus rectum negative
    Suborbital = 5,             // kept for its number only: the 2006 revision withdrew the
                                // check at epoch, and a state under the surface is Decayed
    Decayed = 6,                // the satellite is below the Earth's surface
    // Not one of the model's codes: the time is not finite or more than a
    // century from epoch, where the resonance integration (one step per half
    // day) would not end in reasonable time and no element set means anything.
    TimeOutOfRange = 7,
};

// One body's (the Sun's or the Moon's) periodic terms in eccentricity,
// inclination, mean longitude, perigee and node (model notation e2...h3).
struct BodyPeriodics {
    double e2, e3, i2, i3, l2, l3, l4, gh2, gh3, gh4, h2, h3;
    double meanAnomaly;  // the body's mean anomaly at epoch, radians
};

struct LunarSolarTerms {
    BodyPeriodics sun, moon;
};

// The secular lunar-solar rates and the resonance of a deep-space orbit.
struct DeepSpaceTerms {
    LunarSolarTerms periodic;
    double dedt, didt, dmdt, dnodt, domdt;  // secular rates, per minute
    int resonance;                          // 0 none, 1 one day (synchronous), 2 half a day
    double del1, del2, del3;                // synchronous resonance coefficients
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;  // half-day
    double xfact, xlamo;                    // resonance rate and angle at epoch
    double gsto;                            // Greenwich sidereal angle at epoch, radians
};

// Everything the propagation needs, fixed once from the elements.
struct Sgp4Model {
    // Mean elements at epoch, radians, radians per minute, earth radii.
    double inclination, raan, eccentricity, argPerigee, meanAnomaly;
    double meanMotion;  // un-Kozai'd (Brouwer) mean motion, radians per minute
    double bstar;
    bool deepSpace;     // period of 225 minutes or more
    bool simpleDrag;    // perigee under 220 km: the drag series stops at t^2
    // Secular rates and drag coefficients (near-Earth notation of the model).
    double mdot, argpdot, nodedot, nodecf, omgcof, xmcof, eta, delmo, sinmao;
    double cc1, cc4, cc5, d2, d3, d4, t2cof, t3cof, t4cof, t5cof;
    // Long- and short-period coefficients of the epoch inclination.
    double aycof, xlcof, con41, x1mth2, x7thm1;
    DeepSpaceTerms deep;
};

struct Sgp4Init {
    Sgp4Model model;
    Sgp4Error error;  // None, or the code the state at epoch gives
};

// Initialises the model from the elements with the WGS-72 constants, as the
// elements are fitted; checks the state at epoch.
Sgp4Init initSgp4(const TwoLineElements &elements);

// The state at minutesSinceEpoch (may be negative). out is written only with
// None and Decayed.
Sgp4Error propagate(const Sgp4Model &model, double minutesSinceEpoch, TemeState &out);

}  // namespace twostar::orbits
