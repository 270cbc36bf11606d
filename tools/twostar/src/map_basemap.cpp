/*
 * Loads the country outlines that lie behind a map and cuts rings to a box. loadBaseMap picks a
 * scale from the box's extent, reads and parses that scale's file, and passes the decoded shapes
 * to countriesIn, which copies the ones reaching the box into its longitudes. Clipping is a
 * separate step: loadBaseMap returns whole rings, and clippedToBox cuts one ring at a time.
 */
#include "map_basemap.h"

#include <algorithm>

#include "failures.h"
#include "text_file.h"

namespace twostar::cli {

namespace {

// Spans of the map's longer side, degrees, up to which a scale is used.
constexpr double kFinestScaleSpan = 15, kMiddleScaleSpan = 70;

// Compares bounds only, so a country can pass although none of its rings enters the box. Touching
// edges count as reaching.
bool reaches(const LonLatBox &a, double shift, const LonLatBox &box) {
    return a.lonMin + shift <= box.lonMax && a.lonMax + shift >= box.lonMin && a.latMin <= box.latMax &&
           a.latMax >= box.latMin;
}

// The ring's part on the side of one edge where inside holds, cut where it crosses.
template <class Inside, class Cut>
Ring clipAtEdge(const Ring &ring, Inside inside, Cut cut) {
    Ring kept;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // The modulo pairs the last point with the first, so a ring need not repeat its first
        // point to be closed.
        const LonLat &a = ring[i], &b = ring[(i + 1) % ring.size()];
        if (inside(a)) kept.push_back(a);
        // A cut is made only between ends on different sides of the edge, so the coordinate that
        // atLon or atLat divides by differs between them.
        if (inside(a) != inside(b)) kept.push_back(cut(a, b));
    }
    return kept;
}

}  // namespace

Ring clippedToBox(const Ring &ring, const LonLatBox &box) {
    auto atLon = [](double lon) {
        return [lon](const LonLat &a, const LonLat &b) {
            // From lon 10, lat 0 to lon 20, lat 10, a cut at lon 15 gives lat 0 + 5 * 10 / 10 = 5.
            return LonLat{lon, a.lat + (lon - a.lon) * (b.lat - a.lat) / (b.lon - a.lon)};
        };
    };
    auto atLat = [](double lat) {
        return [lat](const LonLat &a, const LonLat &b) {
            return LonLat{a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat), lat};
        };
    };
    // Each pass clips what the one before left. A ring wholly beyond one edge becomes empty there
    // and stays empty.
    Ring r = clipAtEdge(ring, [&](const LonLat &p) { return p.lon >= box.lonMin; }, atLon(box.lonMin));
    r = clipAtEdge(r, [&](const LonLat &p) { return p.lon <= box.lonMax; }, atLon(box.lonMax));
    r = clipAtEdge(r, [&](const LonLat &p) { return p.lat >= box.latMin; }, atLat(box.latMin));
    return clipAtEdge(r, [&](const LonLat &p) { return p.lat <= box.latMax; }, atLat(box.latMax));
}

std::string baseMapScale(const LonLatBox &box) {
    const double span = std::max(box.lonMax - box.lonMin, box.latMax - box.latMin);
    return span <= kFinestScaleSpan ? "10m" : span <= kMiddleScaleSpan ? "50m" : "110m";
}

std::filesystem::path countriesFile(const std::filesystem::path &folder, const std::string &scale) {
    return folder / ("countries-" + scale + ".json");
}

std::vector<Shape> countriesIn(const std::vector<Shape> &world, const LonLatBox &box) {
    std::vector<Shape> inBox;
    for (double shift : shiftsInto(box))
        for (const Shape &country : world) {
            if (!reaches(country.bounds, shift, box)) continue;
            // A copy, because the same country may reach the box at another shift too, and that
            // one must start from the original longitudes.
            Shape moved = country;
            for (Ring &ring : moved.rings)
                for (LonLat &p : ring) p.lon += shift;
            moved.bounds.lonMin += shift;
            moved.bounds.lonMax += shift;
            inBox.push_back(std::move(moved));
        }
    return inBox;
}

std::optional<BaseMap> loadBaseMap(const std::filesystem::path &dataFolder, const LonLatBox &box) {
    const std::string scale = baseMapScale(box);
    const std::filesystem::path file = countriesFile(dataFolder / "basemap", scale);
    const std::optional<std::string> text = readTextFile(file);
    if (!text) return std::nullopt;
    // The false turns off the parser's exceptions, so bad text gives a discarded value and the
    // error below can name the file.
    const Json topology = Json::parse(*text, nullptr, false);
    if (topology.is_discarded()) throw BadInput(file.string() + ": is not JSON");
    return BaseMap{scale, countriesIn(decodeTopoJson(topology, "countries"), box)};
}

}  // namespace twostar::cli
