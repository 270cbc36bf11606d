// The base map and the names of places: TopoJSON decoded, the scale chosen
// from the extent, the country a point lies in and its nearest populated place.
#include <cmath>

#include <gtest/gtest.h>

#include "data_folder.h"
#include "failures.h"
#include "gazetteer.h"
#include "map_basemap.h"
#include "text_file.h"

namespace twostar::cli {
namespace {

// Two squares sharing an edge, quantised as world-atlas stores them: the
// shared arc once, walked backwards (~0 = -1) by the second square; each
// arc starts from its own first position and steps from there.
const char *kTwoSquares = R"({
  "type": "Topology",
  "transform": {"scale": [0.5, 0.25], "translate": [10, 40]},
  "objects": {"squares": {"type": "GeometryCollection", "geometries": [
    {"type": "Polygon", "arcs": [[0, 1]], "properties": {"name": "West"}},
    {"type": "MultiPolygon", "arcs": [[[-1, 2]]], "properties": {"name": "East"}},
    {"type": "LineString", "arcs": [0]}]}},
  "arcs": [[[2, 0], [0, 4]], [[2, 4], [-2, 0], [0, -4], [2, 0]], [[2, 0], [2, 0], [0, 4], [-2, 0]]]
})";

TEST(TopoJson, DecodesQuantisedArcsSharedBackwardsIntoClosedRings) {
    const std::vector<Shape> shapes = decodeTopoJson(Json::parse(kTwoSquares), "squares");
    ASSERT_EQ(shapes.size(), 2u) << "the LineString is left out";
    const struct {
        const char *name;
        Ring ring;
    } expected[] = {
        {"West", {{11, 40}, {11, 41}, {10, 41}, {10, 40}, {11, 40}}},
        {"East", {{11, 41}, {11, 40}, {12, 40}, {12, 41}, {11, 41}}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(shapes[i].name, expected[i].name);
        ASSERT_EQ(shapes[i].rings.size(), 1u);
        const Ring &ring = shapes[i].rings[0];
        ASSERT_EQ(ring.size(), expected[i].ring.size());
        for (std::size_t k = 0; k < ring.size(); ++k) {
            EXPECT_DOUBLE_EQ(ring[k].lon, expected[i].ring[k].lon) << k;
            EXPECT_DOUBLE_EQ(ring[k].lat, expected[i].ring[k].lat) << k;
        }
    }
    EXPECT_DOUBLE_EQ(shapes[1].bounds.lonMax, 12);
    EXPECT_DOUBLE_EQ(shapes[1].bounds.latMin, 40);
}

TEST(TopoJson, RefusesAnArcThatIsNotThere) {
    Json topology = Json::parse(kTwoSquares);
    topology["objects"]["squares"]["geometries"][0]["arcs"] = Json::parse("[[0, 7]]");
    EXPECT_THROW(decodeTopoJson(topology, "squares"), BadInput);
    EXPECT_THROW(decodeTopoJson(topology, "no such object"), BadInput);
}

TEST(BaseMap, ScaleFollowsTheExtentAndCountriesFollowItsLongitudes) {
    EXPECT_EQ(baseMapScale({10, 20, 40, 45}), "10m");
    EXPECT_EQ(baseMapScale({0, 40, 30, 58}), "50m");
    EXPECT_EQ(baseMapScale({-100, 20, -10, 60}), "110m");
    // A map of 170..200 takes the squares moved a turn east.
    const std::vector<Shape> world = decodeTopoJson(Json::parse(kTwoSquares), "squares");
    EXPECT_EQ(countriesIn(world, {-20, 20, 30, 50}).size(), 2u);
    EXPECT_EQ(countriesIn(world, {11.5, 20, 30, 50}).size(), 1u);
    const std::vector<Shape> east = countriesIn(world, {360 + 11.5, 360 + 20, 30, 50});
    ASSERT_EQ(east.size(), 1u);
    EXPECT_EQ(east[0].name, "East");
    EXPECT_DOUBLE_EQ(east[0].rings[0][0].lon, 360 + 11);
}

TEST(Gazetteer, NearestPlaceSearchesWiderBandsUntilNoneCanBeNearer) {
    // The nearest place in longitude lies far off; the nearer one is two degrees north,
    // outside the first band; a lone place at the pole must still be found.
    const Gazetteer g({}, {{10, 60, "AA", "east"}, {0, 62, "BB", "north"}, {0, 70.1, "CC", "far"}});
    const Whereabouts w = g.whereabouts({0, 60, 0});
    EXPECT_EQ(w.nearest.name, "north");
    EXPECT_TRUE(w.country.empty());
    EXPECT_NEAR(w.nearestMeters, 2 * 6371008.8 * M_PI / 180, 1e-6);
    EXPECT_EQ(Gazetteer({}, {{170, 89, "DD", "pole"}}).whereabouts({0, -80, 0}).nearest.name, "pole");
}

TEST(Gazetteer, NearestPlaceIsTheNearestOfAllOnTheShippedData) {
    // Against every place, one by one: on land, far at sea, in the high north and south, where a
    // degree of longitude is short, and by the antimeridian.
    const auto table = readTextFile(dataFolder() / "places" / "places.tsv");
    ASSERT_TRUE(table) << "no map data at " << dataFolder() << ": run tools/setup.sh";
    const std::vector<PopulatedPlace> places = parsePlaces(*table);
    const Gazetteer g({}, places);
    const GeoPoint points[] = {{23.99, 41.47, 0}, {-30, 45, 0},   {-140, -40, 0}, {179.99, -16.8, 0},
                               {-179.99, 65.5, 0}, {10, 89, 0},   {60, -85, 0},   {0, 0, 0},
                               {-150, 20, 0},      {100, -60, 0},  {100, 80, 0},   {-40, 78, 0},
                               {-170, 75, 0},      {0, -70, 0}};
    for (const GeoPoint &point : points) {
        double nearest = INFINITY;
        for (const PopulatedPlace &p : places)
            nearest = std::min(nearest, greatCircleMeters(point.lon, point.lat, p.lon, p.lat));
        EXPECT_DOUBLE_EQ(g.whereabouts(point).nearestMeters, nearest) << point.lon << ", " << point.lat;
    }
}

TEST(Gazetteer, GreatCircleAgreesWithGeodesicOnTheEllipsoid) {
    // Paris to London: 343896.891 m on WGS84 (GeographicLib's GeodSolve -i); a sphere is within 0.5%.
    EXPECT_NEAR(greatCircleMeters(2.3522, 48.8566, -0.1276, 51.5072), 343896.891, 0.005 * 343896.891);
}

TEST(Gazetteer, ParsesTheTableAndSkipsMalformedLines) {
    const auto places = parsePlaces("1.5\t42.5\tAD\tVila\nnot a line\n2\t95\tXX\tBeyond the pole\n3\t4\tYY\t\n"
                                    "-0.1276\t51.5072\tGB\tLondon");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "Vila");
    EXPECT_EQ(places[1].country, "GB");
    EXPECT_DOUBLE_EQ(places[1].lon, -0.1276);
}

TEST(Gazetteer, ParsesTheBordersTableIntoCountriesOfConsecutiveRings) {
    const std::vector<Shape> countries = parseBorders("West\t10 40 11 40 11 41\nWest\t20 0 21 0 21 1\nbroken line\n"
                                                      "East\t11 40 12 40 12 41 11 41\nShort\t1 2 3 4\n");
    ASSERT_EQ(countries.size(), 2u) << "a ring of two positions is no ring";
    EXPECT_EQ(countries[0].name, "West");
    EXPECT_EQ(countries[0].rings.size(), 2u);
    EXPECT_DOUBLE_EQ(countries[0].bounds.lonMax, 21);
    EXPECT_EQ(countries[1].rings.at(0).size(), 4u);
    EXPECT_TRUE(insideRings(countries[1].rings, 11.5, 40.5));
}

// The table the build writes with Python and the tool's own TopoJSON decoder
// agree on every country, ring and position of the shipped 1:50m borders.
TEST(Gazetteer, BordersTableAgreesWithTheTopoJsonDecoded) {
    const auto table = readTextFile(dataFolder() / "basemap" / "borders-50m.tsv");
    const auto topology = readTextFile(countriesFile(dataFolder() / "basemap", "50m"));
    ASSERT_TRUE(table && topology) << "no map data at " << dataFolder() << ": run tools/setup.sh";
    const std::vector<Shape> fromTable = parseBorders(*table);
    const std::vector<Shape> decoded = decodeTopoJson(Json::parse(*topology), "countries");
    ASSERT_EQ(fromTable.size(), decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        SCOPED_TRACE(decoded[i].name);
        ASSERT_EQ(fromTable[i].name, decoded[i].name);
        ASSERT_EQ(fromTable[i].rings.size(), decoded[i].rings.size());
        for (std::size_t r = 0; r < decoded[i].rings.size(); ++r) {
            const Ring &a = fromTable[i].rings[r], &b = decoded[i].rings[r];
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t k = 0; k < a.size(); ++k) {
                ASSERT_NEAR(a[k].lon, b[k].lon, 1e-6);
                ASSERT_NEAR(a[k].lat, b[k].lat, 1e-6);
            }
        }
    }
}

// The shipped data: Natural Earth's borders and GeoNames' places.
TEST(Gazetteer, NamesCountriesAndPlacesFromTheShippedData) {
    const std::optional<Gazetteer> g = loadGazetteer(dataFolder());
    ASSERT_TRUE(g) << "no map data at " << dataFolder() << ": run tools/setup.sh";
    const struct {
        const char *where;
        GeoPoint point;
        const char *country;  // "" at sea
        const char *placeCountry;
        double withinMeters;  // of the nearest place
    } cases[] = {
        {"Paris", {2.3488, 48.8534, 0}, "France", "FR", 3000},
        {"Maseru, in Lesotho, a hole in South Africa", {27.4833, -29.3167, 0}, "Lesotho", "LS", 5000},
        {"the Ionian Sea", {18.0, 37.0, 0}, "", "IT", 300000},
        {"Chukotka east of the antimeridian", {-173.0, 65.0, 0}, "Russia", "RU", 400000},
        {"the same, a turn further east", {187.0, 65.0, 0}, "Russia", "RU", 400000},
        {"Brazil's south", {-51.2, -30.03, 0}, "Brazil", "BR", 5000},
        {"Vanua Levu, of Fiji, whose rings cross the antimeridian", {179.3, -16.5, 0}, "Fiji", "FJ", 30000},
        {"Fiji's Lau islands east of it", {-178.82, -18.2, 0}, "Fiji", "FJ", 30000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        const Whereabouts w = g->whereabouts(c.point);
        EXPECT_EQ(w.country, c.country);
        EXPECT_EQ(w.nearest.country, c.placeCountry) << w.nearest.name;
        EXPECT_LT(w.nearestMeters, c.withinMeters) << w.nearest.name;
        EXPECT_NEAR(w.nearestMeters, greatCircleMeters(c.point.lon, c.point.lat, w.nearest.lon, w.nearest.lat), 1e-6);
    }
}

}  // namespace
}  // namespace twostar::cli
