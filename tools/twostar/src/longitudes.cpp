/*
 * Moves longitudes between frames by whole turns and cuts a branch where it passes from one copy
 * of the world to the next. splitAtAntimeridian() compares the sheets of neighbouring points, adds
 * a pair of end points at each meridian between them, and brings the points themselves into range
 * with lonNear().
 */
#include "longitudes.h"

#include <cmath>

namespace twostar::cli {

namespace {

constexpr double kTurn = 360, kHalfTurn = 180;  // degrees
constexpr double kDegreeSteps = 1e9;            // of the rounding, per degree

// Which copy of the world a longitude lies in: 0 for (-180, 180], 1 for (180, 540], ...
double sheetOf(double lon) { return std::ceil((lon - kHalfTurn) / kTurn); }

// Skips a point equal to the last one, as when a branch vertex lies on the meridian just added.
void append(Branch &piece, LonLat point) {
    if (piece.empty() || piece.back().lon != point.lon || piece.back().lat != point.lat) piece.push_back(point);
}

}  // namespace

double lonNear(double lon, double centre) {
    // The ceiling keeps the upper bound inside the range: around 0, 190 becomes -170 and -180
    // becomes 180.
    return lon - kTurn * std::ceil((lon - centre - kHalfTurn) / kTurn);
}

std::vector<Branch> splitAtAntimeridian(const Branch &branch) {
    std::vector<Branch> pieces(1);
    for (std::size_t i = 0; i < branch.size(); ++i) {
        if (i > 0) {
            const LonLat &a = branch[i - 1], &b = branch[i];
            const double from = sheetOf(a.lon), to = sheetOf(b.lon), step = to > from ? 1 : -1;
            // Each antimeridian between them, at 180 + 360 s, east or west.
            for (double s = step > 0 ? from : from - 1; s != (step > 0 ? to : to - 1); s += step) {
                // From 170 to 190 the sheets are 0 and 1, so s is 0 and the meridian 180: one
                // piece ends at +180, the next starts at -180.
                const double meridian = kHalfTurn + kTurn * s;
                const double lat = a.lat + (b.lat - a.lat) * (meridian - a.lon) / (b.lon - a.lon);
                append(pieces.back(), {step * kHalfTurn, lat});
                pieces.push_back({{-step * kHalfTurn, lat}});
            }
        }
        append(pieces.back(), {lonNear(branch[i].lon, 0), branch[i].lat});
    }
    // Only an empty branch leaves an empty piece, and it then gives no pieces.
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

double roundedDegrees(double degrees) { return std::round(degrees * kDegreeSteps) / kDegreeSteps; }

}  // namespace twostar::cli
