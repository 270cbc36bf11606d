// The base map: Natural Earth's countries at the scale that suits the map's
// extent, from the data folder's TopoJSON.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "topojson.h"

namespace twostar::cli {

struct BaseMap {
    std::string scale;            // "10m", "50m" or "110m": Natural Earth's 1:10m, 1:50m, 1:110m
    std::vector<Shape> countries;  // in the longitudes of the box it was loaded for
};

// The finest scale that keeps a map of this extent quick to draw and small:
// 1:10m for a region, 1:50m for a continent, 1:110m beyond.
std::string baseMapScale(const LonLatBox &box);

// The countries-<scale>.json of a folder of world-atlas files.
std::filesystem::path countriesFile(const std::filesystem::path &folder, const std::string &scale);

// The countries of a topology that reach into box, moved into its longitudes
// (a box of 170..200 gets those of -180..-160 at 180..200).
std::vector<Shape> countriesIn(const std::vector<Shape> &world, const LonLatBox &box);

// The part of a ring inside the box (Sutherland-Hodgman: a concave ring may
// keep stretches along the box's edge, which fill as it should).
Ring clippedToBox(const Ring &ring, const LonLatBox &box);

// The base map of box from the data folder's basemap/; nothing when its file
// is missing. Throws BadInput when it cannot be read as TopoJSON.
std::optional<BaseMap> loadBaseMap(const std::filesystem::path &dataFolder, const LonLatBox &box);

}  // namespace twostar::cli
