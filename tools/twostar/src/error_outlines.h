// A fix's error ellipse and CEP50 circle as polygons of longitude and
// latitude, for the GIS files and the browser map.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coastlines.h"
#include "situation.h"

namespace twostar::cli {

// One outline of a fix: what it is and its polygons.
struct ErrorOutline {
    std::string kind;   // "ellipse" or "cep50"
    double confidence;  // the probability it holds the position: 0.5 for CEP50
    double semiMajorMeters, semiMinorMeters, bearingDegrees;
    // Closed rings (the first position repeated last), counter-clockwise,
    // longitudes in [-180, 180]: one ring, or two where the outline crosses
    // the antimeridian and is cut there.
    std::vector<Ring> rings;
};

// The outline around a centre in the centre's longitudes, closed and
// counter-clockwise, to 1e-9 degrees.
Ring outlineAround(const GeoPoint &centre, double semiMajor, double semiMinor, double bearingDegrees);

// The outline around a centre as RFC 7946 wants polygons: counter-clockwise,
// closed, cut at the antimeridian.
std::vector<Ring> outlineRings(const GeoPoint &centre, double semiMajor, double semiMinor, double bearingDegrees);

// For a fix with an ellipse: the 1-sigma ellipse, the ellipse of confidence
// when one is given, and the CEP50 circle; nothing for any other place.
std::vector<ErrorOutline> errorOutlines(const Place &place, std::optional<double> confidence);

// Twice the signed area of a ring in degrees squared: positive counter-clockwise.
double signedArea2(const Ring &ring);

}  // namespace twostar::cli
