// The nearest-pair searches visit the pairs of rows in order and keep the
// first strictly closer candidate. Rows come in rising latitude, and a pair
// of rows whose latitudes differ by more than the best distance so far holds
// no candidate that can win, so each row of the time-difference line visits
// only a window of frequency-difference rows; the candidates inside it are
// tried exactly as they come, so the result is that of visiting all pairs.
#include "fix/coarse.h"

#include <cmath>

#include "lines/lines.h"

namespace twostar {

bool ExclusionBox::contains(double lon, double lat) const {
    return lon0 - kExclusionHalfWidth < lon && lon < lon0 + kExclusionHalfWidth &&
           lat0 - kExclusionHalfWidth < lat && lat < lat0 + kExclusionHalfWidth;
}

namespace {

// Widens the window against the rounding of the latitude difference and of
// the distance, so that no row outside it holds a winning candidate.
constexpr double kWindowSlack = 1 + 1e-9;

void consider(Nearest &best, double lonT, double latT, double lonF, double latF) {
    const double dLon = lonT - lonF, dLat = latT - latF;
    const double d = std::sqrt(dLon * dLon + dLat * dLat);
    if (best.distance > d) best = {d, lonT, latT};
}

// The candidates of one pair of rows, in their fixed order; outside(lon, lat)
// tells whether a point may take part.
template <class Outside>
void considerPair(Nearest &best, const LineRow &t, const LineRow &f, const Outside &outside) {
    const bool fB = f.lonB != kAbsent && outside(f.lonB, f.lat);
    if (outside(t.lonA, t.lat) && outside(f.lonA, f.lat)) consider(best, t.lonA, t.lat, f.lonA, f.lat);
    if (t.lonB != kAbsent && outside(t.lonB, t.lat)) {
        consider(best, t.lonB, t.lat, f.lonA, f.lat);
        if (fB) consider(best, t.lonB, t.lat, f.lonB, f.lat);
    }
    if (fB) consider(best, t.lonA, t.lat, f.lonB, f.lat);
}

template <class Outside>
Nearest nearestPair(RowSpan tdoa, RowSpan fdoa, const Outside &outside) {
    Nearest best;
    int first = 0;  // no row before it can win for this or any later time-difference row
    for (int i = 0; i < tdoa.count; ++i) {
        const LineRow &t = tdoa.rows[i];
        while (first < fdoa.count && fdoa.rows[first].lat <= t.lat - best.distance * kWindowSlack) ++first;
        for (int j = first; j < fdoa.count && fdoa.rows[j].lat < t.lat + best.distance * kWindowSlack; ++j)
            considerPair(best, t, fdoa.rows[j], outside);
    }
    return best;
}

}  // namespace

Nearest coarseIntersect(RowSpan tdoa, RowSpan fdoa) {
    return nearestPair(tdoa, fdoa, [](double, double) { return true; });
}

Nearest secondaryIntersect(RowSpan tdoa, RowSpan fdoa, const ExclusionBox &box) {
    return nearestPair(tdoa, fdoa, [&box](double lon, double lat) { return !box.contains(lon, lat); });
}

}  // namespace twostar
