// The checks of single inputs: each a pure function of plain records that
// gives its finding or none.
#pragma once

#include <initializer_list>

#include "check/codes.h"
#include "twostar.h"

namespace twostar {

// WGS-84's Earth, for the motion a satellite can have.
inline constexpr double kEarthRotationRate = 7.2921151467e-5;     // omega, rad/s
inline constexpr double kGravitationalParameter = 3.986004418e14;  // mu, m^3/s^2

inline constexpr double kMinSatelliteRadius = 6.5e6;  // m from the Earth's centre: low orbits ...
inline constexpr double kMaxSatelliteRadius = 5e7;    // m: ... to beyond geostationary
// A bound orbit is slower than the escape speed at its radius; above this
// multiple of it, no ephemeris error or perturbation explains the speed.
inline constexpr double kEscapeAllowance = 1.01;
inline constexpr double kMinSatelliteSeparation = 1e3;       // m
inline constexpr double kMaxLatitude = 90;                   // degrees
inline constexpr double kLowestSite = -1e3;                  // m above the ellipsoid
inline constexpr double kHighestSite = 1e4;                  // m
inline constexpr double kMinCarrier = 1e6;                   // Hz: hertz, not kilo- or megahertz
inline constexpr double kMaxCarrier = 1e12;                  // Hz: no satellite link is above a terahertz
// The carriers of satellite links, to tell in which unit a carrier was given.
inline constexpr double kLowestBand = 1e8, kHighestBand = 1e11;  // Hz

// How many of numbers are not finite, as a finding of code.
Finding notFinite(int code, std::initializer_list<double> numbers);

// Every sigma finite and not negative.
Finding invalidSigmas(const ErrorSigmas &sigmas);

// A satellite's distance from the Earth's centre outside the radii of satellites.
Finding radiusFinding(int code, const SatState &sat);

// A velocity no Earth-fixed satellite in a bound orbit has at its radius.
Finding velocityFinding(int inertialCode, int speedCode, const SatState &sat);

Finding separationFinding(const SatState &sat1, const SatState &sat2);

Finding latitudeFinding(int code, const GeoPoint &site);
Finding heightFinding(int code, const GeoPoint &site);

// sat below the horizon of site.
Finding horizonFinding(int code, const GeoPoint &site, const SatState &sat);

Finding carrierFinding(int code, double carrier);

}  // namespace twostar
