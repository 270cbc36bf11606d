/*
 * Names the country a point lies in and finds the populated place nearest to it, from two
 * tab-separated tables in the data folder. Loading parses them into country shapes and places, and
 * the constructor sorts the places into one-degree strips of latitude. A lookup tests the country
 * outlines first, then searches the strips in a box that grows until nothing outside it can be
 * nearer. That search needs at least one place, so loading gives nothing without one.
 */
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
// About 111195 m; turns a half-height of the search box in degrees into the distance it
// guarantees.
constexpr double kMetersPerDegreeOfArc = kMeanEarthRadiusMeters * kRadiansPerDegree;
// The borders for naming a country: 1:50m puts a point a kilometre or two
// from a border on the wrong side at worst, and reads in a fraction of 1:10m's
// time; as a plain table, which reads faster than TopoJSON.
constexpr const char *kBordersFile = "borders-50m.tsv";
constexpr double kFirstBandDegrees = 0.5;  // half-height of the first box searched for places
constexpr int kStrips = 180;               // of one degree of latitude each

// Strip 0 starts at the south pole: latitude 41.5 falls in strip 131. The clamp puts latitude 90
// into the last strip and lets a search box run past a pole.
int stripOf(double lat) { return std::clamp(static_cast<int>(std::floor(lat + 90)), 0, kStrips - 1); }

// The whole field must be one finite number: an empty field, trailing characters and "inf" all
// give nothing.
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
    // The last line may lack its newline; the minimum then empties the table instead of cutting
    // past its end, which ends the callers' loops.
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
            // The fourth field takes the rest of the line, so a tab inside a name stays part of
            // the name.
            const std::size_t tab = count < 3 ? line.find('\t') : std::string_view::npos;
            fields[count] = line.substr(0, tab);
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
        const auto lon = number(fields[0]), lat = number(fields[1]);
        // A line with fewer fields leaves the others empty, and this test drops it, blank lines
        // included.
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
        // The point is added in the loop's step, so a break on a bad or missing number leaves out
        // the pair being read.
        for (double lon = 0, lat = 0; at < end; ring.push_back({lon, lat})) {
            const auto first = std::from_chars(at, end, lon);
            if (first.ec != std::errc() || first.ptr == end) break;
            const auto second = std::from_chars(first.ptr + 1, end, lat);
            if (second.ec != std::errc()) break;
            at = second.ptr == end ? end : second.ptr + 1;
        }
        // Fewer than three points enclose no area.
        if (ring.size() < 3) continue;
        // Only the previous country is compared, so rings of one name that are not on consecutive
        // lines become separate shapes.
        if (countries.empty() || countries.back().name != name) countries.push_back({std::string(name), {}, {}});
        countries.back().rings.push_back(std::move(ring));
    }
    // Done last, since a box must cover all rings of its country; whereabouts uses it to reject
    // far points cheaply.
    for (Shape &country : countries) country.bounds = boundsOf(country.rings);
    return countries;
}

bool insideRings(const std::vector<Ring> &rings, double lon, double lat) {
    bool inside = false;
    for (const Ring &ring : rings)
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const LonLat &a = ring[i], &b = ring[j];
            // Counts the edges crossed by a ray going east from the point; an odd count is inside.
            // In the square from 0,0 to 10,10 the point 5,5 crosses only the edge at longitude 10.
            // Treating one end of an edge as open counts a shared corner once and skips level
            // edges, whose division would be by zero.
            if ((a.lat > lat) != (b.lat > lat) && lon < a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat))
                inside = !inside;
        }
    return inside;
}

double greatCircleMeters(double lon1, double lat1, double lon2, double lat2) {
    const double dLat = (lat2 - lat1) * kRadiansPerDegree, dLon = (lon2 - lon1) * kRadiansPerDegree;
    const double h = std::pow(std::sin(dLat / 2), 2) +
                     std::cos(lat1 * kRadiansPerDegree) * std::cos(lat2 * kRadiansPerDegree) * std::pow(std::sin(dLon / 2), 2);
    // Haversine formula; the minimum keeps rounding at nearly opposite points from pushing the
    // argument of asin above 1, which would give NaN.
    return 2 * kMeanEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(h)));
}

Gazetteer::Gazetteer(std::vector<Shape> countries, std::vector<PopulatedPlace> places)
    : countries_(std::move(countries)), places_(std::move(places)), strips_(kStrips) {
    for (std::size_t i = 0; i < places_.size(); ++i) strips_[stripOf(places_[i].lat)].push_back(i);
    // whereabouts finds the western edge of its window by binary search, which needs this order.
    for (auto &strip : strips_)
        std::sort(strip.begin(), strip.end(), [&](std::size_t a, std::size_t b) { return places_[a].lon < places_[b].lon; });
}

Whereabouts Gazetteer::whereabouts(const GeoPoint &point) const {
    const double lon = lonNear(point.lon, 0), lat = point.lat;
    Whereabouts w;
    for (const Shape &country : countries_)
        for (double shifted : {lon, lon - 360, lon + 360})  // a country's rings may run past the antimeridian
            if (w.country.empty() && holds(country.bounds, shifted, lat) && insideRings(country.rings, shifted, lat))
                w.country = country.name;
    const PopulatedPlace *best = nullptr;
    double bestMeters = INFINITY;
    auto consider = [&](const std::vector<std::size_t> &strip, double west, double east) {
        auto byLon = [&](std::size_t i, double value) { return places_[i].lon < value; };
        // Starts at the first place not west of the window and stops at the first one east of it.
        for (auto i = std::lower_bound(strip.begin(), strip.end(), west, byLon);
             i != strip.end() && places_[*i].lon <= east; ++i)
            if (const double d = greatCircleMeters(lon, lat, places_[*i].lon, places_[*i].lat); d < bestMeters) {
                bestMeters = d;
                best = &places_[*i];
            }
    };
    // A box of latitudes and longitudes twice as large each round, wide enough
    // that every place outside it lies at least its half-height h away: the
    // nearest point of a meridian dLon off is asin(cos(lat) sin(dLon)) away.
    for (double band = kFirstBandDegrees;; band *= 2) {
        // At latitude 60 a half-height of 0.5 degrees needs a window of about 1 degree of
        // longitude, because meridians lie half as far apart there as on the equator.
        const double reach = std::sin(std::min(band, 90.0) * kRadiansPerDegree) / std::cos(lat * kRadiansPerDegree);
        // Near a pole the box contains the pole itself and so touches every meridian; the negated
        // comparison also sends a NaN here.
        const double window = band >= 90 || !(reach < 1) ? 180 : std::asin(reach) / kRadiansPerDegree;
        for (int k = stripOf(lat - band); k <= stripOf(lat + band); ++k) {
            if (window >= 180) {
                consider(strips_[k], -INFINITY, INFINITY);
                continue;
            }
            consider(strips_[k], lon - window, lon + window);
            // A window across the antimeridian continues at the other end of the strip: longitude
            // 179.5 with a window of 1 also searches from -180 to -179.5.
            if (lon - window < -180) consider(strips_[k], lon - window + 360, INFINITY);
            if (lon + window > 180) consider(strips_[k], -INFINITY, lon + window - 360);
        }
        // A place found is final only when it is no farther than the half-height: one 60 km away
        // in the first round, which vouches for about 55.6 km, needs a second. The last possible
        // round has a half-height of 256 degrees and covers all strips, so best is set here if
        // there is any place.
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
    // whereabouts dereferences its nearest place, so a gazetteer without places must not be built.
    if (places.empty()) return std::nullopt;
    return Gazetteer(parseBorders(*borders), std::move(places));
}

const Gazetteer *sharedGazetteer() {
    // A static local is initialised once even with several threads calling. A failed load is
    // remembered too, and the pointer stays valid until the program ends.
    static const std::optional<Gazetteer> gazetteer = loadGazetteer(dataFolder());
    return gazetteer ? &*gazetteer : nullptr;
}

}  // namespace twostar::cli
