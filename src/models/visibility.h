// Whether a satellite can be seen from a point on the ground: its elevation
// above the point's horizon, the plane normal to the ellipsoid there.
#pragma once

#include "geodesy/geodesy.h"
#include "twostar.h"

namespace twostar {

// Degrees above the horizon of site (geodetic, with its ECEF position at)
// of a satellite at ECEF position satellite: -90 .. 90, NaN where the two
// coincide or a coordinate is not a number.
double elevation(const GeoPoint &site, const EcefVector &at, const EcefVector &satellite);

// Whether a satellite stands at least mask degrees above the horizon.
inline bool aboveMask(double elevationDeg, double maskDeg) { return elevationDeg >= maskDeg; }

}  // namespace twostar
