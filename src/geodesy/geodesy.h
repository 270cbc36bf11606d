// Conversions between geodetic points and the Earth-centred, Earth-fixed frame.
#pragma once

#include "twostar.h"

namespace twostar {

struct EcefVector {
    double x, y, z;  // metres
};

// The circle of constant latitude and height that geoToEcef places points on;
// computed once, it serves every longitude of a row.
struct Parallel {
    double radius;  // N + h, metres, with N the prime-vertical radius of curvature
    double cosLat;
    double z;       // metres
};

Parallel parallelAt(double latDeg, double height);

// The point of the parallel at a longitude given by its cosine and sine.
inline EcefVector onParallel(const Parallel &row, double cosLon, double sinLon) {
    return {cosLon * row.radius * row.cosLat, sinLon * row.radius * row.cosLat, row.z};
}

// Geodetic (lon, lat in degrees, height in metres) to ECEF metres.
EcefVector geoToEcef(const GeoPoint &point);

// ECEF metres to geodetic, by fixed-point iteration on the z correction.
GeoPoint ecefToGeo(const EcefVector &position);

}  // namespace twostar
