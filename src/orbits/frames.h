// Satellite states from the frames orbits come in to the Earth-fixed frame
// (ITRF) the fix works in.
#pragma once

#include <array>

namespace twostar::orbits {

using Vector = std::array<double, 3>;

// Position and velocity, metres and metres per second.
struct CartesianState {
    Vector position{}, velocity{};
};

// What the Earth's rotation and pole do that no model predicts: from the
// IERS bulletins, for the instant.
struct EarthOrientation {
    double dut1Seconds = 0;               // UT1 - UTC
    double xpRadians = 0, ypRadians = 0;  // polar motion
};

// From TEME, the frame of SGP4: rotated by the Greenwich mean sidereal time
// of 1982 (the frame's own convention) at UT1, the velocity relative to the
// rotating Earth, then polar motion.
CartesianState earthFixedOfTeme(const CartesianState &teme, double unixSeconds, const EarthOrientation &orientation);

// From the GCRF through the IAU 2006/2000A precession-nutation, the Earth
// rotation angle and polar motion.
CartesianState earthFixedOfGcrf(const CartesianState &gcrf, double unixSeconds, const EarthOrientation &orientation);

// From EME2000 (the mean equator and equinox of J2000): the frame bias to
// the GCRF, then as earthFixedOfGcrf.
CartesianState earthFixedOfEme2000(const CartesianState &eme2000, double unixSeconds,
                                   const EarthOrientation &orientation);

}  // namespace twostar::orbits
