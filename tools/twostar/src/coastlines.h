// Coastline polygons from GSHHS shapefiles, read with shapelib.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "branches.h"

namespace twostar::cli {

// Where Debian's cartographic data package puts the GSHHS shapefiles.
inline constexpr const char *kDefaultCoastlinePath = "/usr/share/cartopy/data/shapefiles/gshhs";
// Overrides the default path; the plot's --coastlines option overrides both.
inline constexpr const char *kCoastlineVariable = "TWOSTAR_COASTLINES";

struct LonLatBox {
    double lonMin, lonMax, latMin, latMax;  // degrees
};

using Ring = std::vector<LonLat>;

// The multiples of 360 degrees that carry longitudes of [-180, 180] into the
// box's: one for a map of Europe, two for one across the antimeridian
// (170..200 takes the shapes of -180..-160 at 180..200).
std::vector<double> shiftsInto(const LonLatBox &box);

struct Coastlines {
    std::vector<Ring> land;   // shorelines of land
    std::vector<Ring> lakes;  // shorelines of lakes on that land
};

// The path to use: the option if given, else the variable, else the default.
std::string coastlinePath(const std::string &option);

// The polygons that reach into box, from path: a GSHHS folder with its
// resolution subfolders, or one .shp file of land polygons, in the box's
// longitudes (a box of 170..200 gets the shores of -180..-160 at 180..200). Nothing when no
// shapefile can be read there.
std::optional<Coastlines> loadCoastlines(const std::string &path, const LonLatBox &box);

}  // namespace twostar::cli
