#include "models/visibility.h"

#include <cmath>

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

double elevation(const GeoPoint &site, const EcefVector &at, const EcefVector &satellite) {
    const double lambda = site.lon * kDegToRad, phi = site.lat * kDegToRad;
    const EcefVector up = {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
    const EcefVector toSatellite = minus(satellite, at);
    // The sine of the elevation, kept within -1 .. 1 against the rounding of
    // a unit vector; a NaN stays NaN.
    const double sine = dot(up, toSatellite) / lengthForward(toSatellite);
    return std::asin(sine > 1 ? 1 : sine < -1 ? -1 : sine) / kDegToRad;
}

}  // namespace twostar
