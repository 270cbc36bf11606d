// Where a point is for people: the country it lies in, from Natural Earth's
// borders, and the nearest populated place, from GeoNames (CC BY 4.0).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"
#include "topojson.h"

namespace twostar::cli {

struct PopulatedPlace {
    double lon, lat;      // degrees
    std::string country;  // ISO 3166 code: "GR"
    std::string name;
};

struct Whereabouts {
    std::string country;          // empty at sea, outside every country's border
    PopulatedPlace nearest;       // the nearest populated place
    double nearestMeters = 0;     // great-circle distance to it on the mean sphere
};

// The places of a table of lines "lon<TAB>lat<TAB>country<TAB>name";
// malformed lines are left out.
std::vector<PopulatedPlace> parsePlaces(std::string_view table);

// The countries of a table of lines "name<TAB>lon lat lon lat ...", one
// ring a line, a country's rings on consecutive lines (web/borders_table.py
// writes it from the TopoJSON); malformed lines are left out.
std::vector<Shape> parseBorders(std::string_view table);

// Whether the point lies inside the rings, holes taken out (even-odd).
bool insideRings(const std::vector<Ring> &rings, double lon, double lat);

// Great-circle distance on the sphere of the Earth's mean radius, metres.
double greatCircleMeters(double lon1, double lat1, double lon2, double lat2);

class Gazetteer {
public:
    // At least one place.
    Gazetteer(std::vector<Shape> countries, std::vector<PopulatedPlace> places);
    Whereabouts whereabouts(const GeoPoint &point) const;

private:
    std::vector<Shape> countries_;
    std::vector<PopulatedPlace> places_;
    // The places by strips of one degree of latitude, south to north, each west to east.
    std::vector<std::vector<std::size_t>> strips_;  // indices into places_, which a copy keeps valid
};

// From a data folder's basemap/borders-50m.tsv and places/places.tsv;
// nothing when either is missing or empty.
std::optional<Gazetteer> loadGazetteer(const std::filesystem::path &dataFolder);

// The gazetteer of dataFolder(), read once by the first caller; null when
// there is none.
const Gazetteer *sharedGazetteer();

}  // namespace twostar::cli
