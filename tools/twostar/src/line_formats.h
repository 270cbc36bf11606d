// The lines as files for other programs: GeoJSON, KML and CSV. Longitudes lie
// in [-180, 180] and every coordinate is rounded to 1e-9 degrees.
#pragma once

#include <string>

#include "situation.h"

namespace twostar::cli {

// RFC 7946: a FeatureCollection with one MultiLineString feature per line
// (one LineString per branch, longitude first, a branch across the
// antimeridian cut in two there) and a Point per place.
std::string toGeoJson(const Situation &situation);

// KML 2.2: styled lines, one LineString per branch (cut as in GeoJSON), and a
// placemark per place.
std::string toKml(const Situation &situation);

// One crossing per record: line,branch,latDegrees,lonDegrees.
std::string toCsv(const Situation &situation);

}  // namespace twostar::cli
