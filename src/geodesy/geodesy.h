// Conversions between geodetic points and the Earth-centred, Earth-fixed frame.
#pragma once

#include "twostar.h"

namespace twostar {

struct EcefVector {
    double x, y, z;  // metres
};

// Geodetic (lon, lat in degrees, height in metres) to ECEF metres.
EcefVector geoToEcef(const GeoPoint &point);

// ECEF metres to geodetic, by fixed-point iteration on the z correction.
GeoPoint ecefToGeo(const EcefVector &position);

}  // namespace twostar
