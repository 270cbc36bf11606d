// The direction in which the geodetic height grows at a point.
#pragma once

#include <cmath>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"

namespace twostar {

// The unit normal of the ellipsoid at the point's latitude and longitude.
inline EcefVector upAt(const GeoPoint &p) {
    const double lambda = p.lon * kDegToRad, phi = p.lat * kDegToRad;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

}  // namespace twostar
