/*
 * Turns the error figures of a fix into closed polygons in degrees. Metre offsets from
 * ellipseOutline become positions in outlineAround, outlineRings cuts these at the antimeridian,
 * and errorOutlines runs both for each ellipse and the CEP50 circle.
 */
#include "error_outlines.h"

#include <algorithm>
#include <cmath>

#include "fix_report.h"
#include "longitudes.h"
#include "map_basemap.h"
#include "map_layout.h"

namespace twostar::cli {

namespace {

constexpr double kAntimeridian = 180, kTurn = 360;  // degrees
constexpr double kCepConfidence = 0.5;

// An empty ring, as clipping can leave, stays empty: front() needs a position.
Ring closed(Ring ring) {
    if (!ring.empty()) ring.push_back(ring.front());
    return ring;
}

Ring westOf(const Ring &ring, double lon) { return clippedToBox(ring, {-INFINITY, lon, -INFINITY, INFINITY}); }
Ring eastOf(const Ring &ring, double lon) { return clippedToBox(ring, {lon, INFINITY, -INFINITY, INFINITY}); }

Ring shifted(Ring ring, double degrees) {
    for (LonLat &p : ring) p.lon += degrees;
    return ring;
}

}  // namespace

// Shoelace sum over neighbouring positions, so the ring must be closed or its last edge is missed.
// The square (0,0), (1,0), (1,1), (0,1), (0,0) gives 0 + 1 + 1 + 0 = 2.
double signedArea2(const Ring &ring) {
    double area = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        area += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
    return area;
}

Ring outlineAround(const GeoPoint &centre, double semiMajor, double semiMinor, double bearingDegrees) {
    const DegreeLengths degree = degreeLengthsAt(centre);
    // ellipseOutline runs clockwise (north, then east); RFC 7946 wants counter-clockwise.
    std::vector<EastNorth> outline = ellipseOutline(semiMajor, semiMinor, bearingDegrees);
    std::reverse(outline.begin(), outline.end());
    Ring ring;
    for (const EastNorth &m : outline)
        ring.push_back({roundedDegrees(centre.lon + m.east / degree.lonMeters),
                        roundedDegrees(std::clamp(centre.lat + m.north / degree.latMeters, -90.0, 90.0))});
    return closed(ring);
}

std::vector<Ring> outlineRings(const GeoPoint &centre, double semiMajor, double semiMinor, double bearingDegrees) {
    // The tests below compare with 180 and -180 only, so the centre must first be in the turn
    // around 0.
    Ring ring = outlineAround({lonNear(centre.lon, 0), centre.lat, centre.height}, semiMajor, semiMinor, bearingDegrees);
    ring.pop_back();  // cut open, closed again piece by piece
    const auto [west, east] = std::minmax_element(ring.begin(), ring.end(), [](auto &a, auto &b) { return a.lon < b.lon; });
    // A ring from 179.8 to 180.2 becomes one piece ending at 180 and another moved to -180 ..
    // -179.8.
    if (east->lon > kAntimeridian)
        return {closed(westOf(ring, kAntimeridian)), closed(shifted(eastOf(ring, kAntimeridian), -kTurn))};
    if (west->lon < -kAntimeridian)
        return {closed(shifted(westOf(ring, -kAntimeridian), kTurn)), closed(eastOf(ring, -kAntimeridian))};
    return {closed(ring)};
}

std::vector<ErrorOutline> errorOutlines(const Place &place, std::optional<double> confidence) {
    if (!hasEllipse(place)) return {};
    const FixQuality &q = *place.quality;
    auto outline = [&](std::string kind, double p, double a, double b, double bearing) {
        return ErrorOutline{std::move(kind), p, a, b, bearing, outlineRings(place.point, a, b, bearing)};
    };
    std::vector<ErrorOutline> outlines = {outline("ellipse", kOneSigmaConfidence, q.semiMajor, q.semiMinor, q.orientation)};
    if (confidence) {
        // The quality's axes are 1 sigma; a confidence of 0.95 stretches them by 2.448.
        const double scale = ellipseScale({confidence, nullptr});
        outlines.push_back(outline("ellipse", *confidence, q.semiMajor * scale, q.semiMinor * scale, q.orientation));
    }
    // A circle is an ellipse with equal axes, so the bearing of 0 has no effect.
    outlines.push_back(outline("cep50", kCepConfidence, q.cep50, q.cep50, 0));
    return outlines;
}

}  // namespace twostar::cli
