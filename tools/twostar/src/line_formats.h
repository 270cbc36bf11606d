// The lines as files for other programs: GeoJSON, KML and CSV.
#pragma once

#include <string>

#include "situation.h"

namespace twostar::cli {

// RFC 7946: a FeatureCollection with one MultiLineString feature per line
// (one LineString per branch, longitude first) and a Point per place.
std::string toGeoJson(const Situation &situation);

// KML 2.2: styled lines, one LineString per branch, and a placemark per place.
std::string toKml(const Situation &situation);

// One crossing per record: line,branch,latDegrees,lonDegrees.
std::string toCsv(const Situation &situation);

}  // namespace twostar::cli
