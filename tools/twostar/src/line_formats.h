// The lines as files for other programs: GeoJSON, KML and CSV. Longitudes lie
// in [-180, 180] and every coordinate is rounded to 1e-9 degrees.
#pragma once

#include <optional>
#include <string>

#include "json_fields.h"
#include "situation.h"

namespace twostar::cli {

// What a place's point carries besides its name and kind: of a fix, its
// status, residuals and passes, its ellipse's figures and where it lies, flat
// for GIS programs (null where the library gave no finite value).
Json placeAttributes(const Place &place);

// RFC 7946: a FeatureCollection with one MultiLineString feature per line
// (one LineString per branch, longitude first, a branch across the
// antimeridian cut in two there), a Point per place with its attributes, and
// a Polygon (a MultiPolygon cut at the antimeridian) per error outline of
// each fix: the 1-sigma ellipse, the one of confidence if given, CEP50.
std::string toGeoJson(const Situation &situation, std::optional<double> confidence = std::nullopt);

// KML 2.2: styled lines, one LineString per branch (cut as in GeoJSON), a
// placemark per place with its attributes as ExtendedData, and the error
// outlines as polygons, styled as the map draws them.
std::string toKml(const Situation &situation, std::optional<double> confidence = std::nullopt);

// One crossing per record: line,branch,latDegrees,lonDegrees.
std::string toCsv(const Situation &situation);

}  // namespace twostar::cli
