// TopoJSON decoded into polygons: the format the Natural Earth base map comes in.
#pragma once

#include <string>
#include <vector>

#include "coastlines.h"
#include "json_fields.h"

namespace twostar::cli {

// One feature of a geometry collection: its name and the rings of its
// polygons, outer rings and holes alike, longitude and latitude in degrees;
// a ring across the antimeridian goes on past 180 or -180 without a jump.
struct Shape {
    std::string name;
    std::vector<Ring> rings;
    LonLatBox bounds;
};

// The box around the rings.
LonLatBox boundsOf(const std::vector<Ring> &rings);

// The Polygon and MultiPolygon features of the named object of a topology;
// other geometry types are left out. Throws BadInput when the topology is
// not of that form.
std::vector<Shape> decodeTopoJson(const Json &topology, const std::string &object);

}  // namespace twostar::cli
