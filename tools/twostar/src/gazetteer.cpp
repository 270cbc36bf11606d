#include "gazetteer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "data_folder.h"
#include "longitudes.h"
#include "text_file.h"

namespace twostar::cli {

namespace {

constexpr double kMeanEarthRadiusMeters = 6371008.8;  // IUGG mean radius
constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kMetersPerDegreeOfArc = kMeanEarthRadiusMeters * kRadiansPerDegree;
// The borders for naming a country: 1:50m puts a point a kilometre or two
// from a border on the wrong side at worst, and reads in a fraction of 1:10m's
// time; as a plain table, which reads faster than TopoJSON.
constexpr const char *kBordersFile = "borders-50m.tsv";
constexpr double kFirstBandDegrees = 0.5;  // half-height of the first latitude band searched for places

std::optional<double> number(std::string_view field) {
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The next line of a table, taken off its front.
std::string_view nextLine(std::string_view &table) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(std::min(end + 1, table.size()));
    return line;
}

bool holds(const LonLatBox &b, double lon, double lat) {
    return lon >= b.lonMin && lon <= b.lonMax && lat >= b.latMin && lat <= b.latMax;
}

}  // namespace

std::vector<PopulatedPlace> parsePlaces(std::string_view table) {
    std::vector<PopulatedPlace> places;
    places.reserve(std::count(table.begin(), table.end(), '\n') + 1);
    while (!table.empty()) {
        std::string_view line = nextLine(table);
        std::string_view fields[4];
        int count = 0;
        for (; count < 4 && !line.empty(); ++count) {
            const std::size_t tab = count < 3 ? line.find('\t') : std::string_view::npos;
            fields[count] = line.substr(0, tab);
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
        const auto lon = number(fields[0]), lat = number(fields[1]);
        if (count < 4 || !lon || !lat || std::fabs(*lat) > 90 || fields[3].empty()) continue;
        places.push_back({*lon, *lat, std::string(fields[2]), std::string(fields[3])});
    }
    return places;
}

std::vector<Shape> parseBorders(std::string_view table) {
    std::vector<Shape> countries;
    while (!table.empty()) {
        const std::string_view line = nextLine(table);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, tab);
        Ring ring;
        const char *at = line.data() + tab + 1, *end = line.data() + line.size();
        for (double lon = 0, lat = 0; at < end; ring.push_back({lon, lat})) {
            const auto first = std::from_chars(at, end, lon);
            if (first.ec != std::errc() || first.ptr == end) break;
            const auto second = std::from_chars(first.ptr + 1, end, lat);
            if (second.ec != std::errc()) break;
            at = second.ptr == end ? end : second.ptr + 1;
        }
        if (ring.size() < 3) continue;
        if (countries.empty() || countries.back().name != name) countries.push_back({std::string(name), {}, {}});
        countries.back().rings.push_back(std::move(ring));
    }
    for (Shape &country : countries) country.bounds = boundsOf(country.rings);
    return countries;
}

bool insideRings(const std::vector<Ring> &rings, double lon, double lat) {
    bool inside = false;
    for (const Ring &ring : rings)
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const LonLat &a = ring[i], &b = ring[j];
            if ((a.lat > lat) != (b.lat > lat) && lon < a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat))
                inside = !inside;
        }
    return inside;
}

double greatCircleMeters(double lon1, double lat1, double lon2, double lat2) {
    const double dLat = (lat2 - lat1) * kRadiansPerDegree, dLon = (lon2 - lon1) * kRadiansPerDegree;
    const double h = std::pow(std::sin(dLat / 2), 2) +
                     std::cos(lat1 * kRadiansPerDegree) * std::cos(lat2 * kRadiansPerDegree) * std::pow(std::sin(dLon / 2), 2);
    return 2 * kMeanEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(h)));
}

Gazetteer::Gazetteer(std::vector<Shape> countries, std::vector<PopulatedPlace> places)
    : countries_(std::move(countries)), places_(std::move(places)) {
    // The shipped table comes sorted; a check costs a fraction of a sort.
    auto southOf = [](const PopulatedPlace &a, const PopulatedPlace &b) { return a.lat < b.lat; };
    if (!std::is_sorted(places_.begin(), places_.end(), southOf)) std::sort(places_.begin(), places_.end(), southOf);
}

Whereabouts Gazetteer::whereabouts(const GeoPoint &point) const {
    const double lon = lonNear(point.lon, 0), lat = point.lat;
    Whereabouts w;
    for (const Shape &country : countries_)
        for (double shifted : {lon, lon - 360, lon + 360})  // a country's rings may run past the antimeridian
            if (w.country.empty() && holds(country.bounds, shifted, lat) && insideRings(country.rings, shifted, lat))
                w.country = country.name;
    // A band of latitudes twice as high each round: a place outside a band
    // of half-height h lies at least h degrees of arc away.
    auto byLat = [](const PopulatedPlace &p, double value) { return p.lat < value; };
    const PopulatedPlace *best = nullptr;
    double bestMeters = INFINITY;
    for (double band = kFirstBandDegrees;; band *= 2) {
        const auto first = std::lower_bound(places_.begin(), places_.end(), lat - band, byLat);
        for (auto p = first; p != places_.end() && p->lat <= lat + band; ++p) {
            const double d = greatCircleMeters(lon, lat, p->lon, p->lat);
            if (d < bestMeters) {
                bestMeters = d;
                best = &*p;
            }
        }
        if ((best && bestMeters <= band * kMetersPerDegreeOfArc) || band >= 180) break;
    }
    w.nearest = *best;
    w.nearestMeters = bestMeters;
    return w;
}

std::optional<Gazetteer> loadGazetteer(const std::filesystem::path &folder) {
    const auto borders = readTextFile(folder / "basemap" / kBordersFile);
    const auto table = readTextFile(folder / "places" / "places.tsv");
    if (!borders || !table) return std::nullopt;
    std::vector<PopulatedPlace> places = parsePlaces(*table);
    if (places.empty()) return std::nullopt;
    return Gazetteer(parseBorders(*borders), std::move(places));
}

const Gazetteer *sharedGazetteer() {
    static const std::optional<Gazetteer> gazetteer = loadGazetteer(dataFolder());
    return gazetteer ? &*gazetteer : nullptr;
}

}  // namespace twostar::cli
