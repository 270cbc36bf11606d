// The nearest-pair searches of the reference path (tests/reference/) visit
// every pair of rows in order and keep the first strictly closer candidate:
// the result is the earliest candidate, in that order, at the smallest
// distance of all. So the smallest distance may be found in any order,
// starting from a cheap guess, and then the earliest candidate at exactly
// that distance. Rows come in rising latitude, and a pair of rows whose
// latitudes differ by more than a distance holds no candidate closer than it,
// so both passes visit only a window of frequency-difference rows for each
// time-difference row.
#include "fix/coarse.h"

#include <algorithm>
#include <cmath>

#include "lines/lines.h"
#include "numerics/numerics.h"

namespace twostar {

bool ExclusionBox::contains(double lon, double lat) const {
    return lon0 - kExclusionHalfWidth < lon && lon < lon0 + kExclusionHalfWidth &&
           lat0 - kExclusionHalfWidth < lat && lat < lat0 + kExclusionHalfWidth;
}

namespace {

double distance(double lonT, double latT, double lonF, double latF) {
    const double dLon = lonT - lonF, dLat = latT - latF;
    return std::sqrt(dLon * dLon + dLat * dLat);
}

// Whether a pair's computed distance may come out at most limit: it is no
// smaller than either difference but for its rounding, which the slack covers.
// Most pairs of a window fail on the longitude alone, without a square root.
bool mayReach(double lonT, double latT, double lonF, double latF, double limit) {
    const double reach = limit * kSlack;
    return std::fabs(lonT - lonF) <= reach && std::fabs(latT - latF) <= reach;
}

// Calls visit(lonT, latT, lonF, latF) for the candidates of one pair of rows
// in their fixed order; outside(lon, lat) tells whether a point may take part.
template <class Outside, class Visit>
bool visitPair(const TracedRow &t, const TracedRow &f, const Outside &outside, const Visit &visit) {
    const bool fB = f.hasSecond() && outside(f.lonB, f.lat);
    if (outside(t.lonA, t.lat) && outside(f.lonA, f.lat) && visit(t.lonA, t.lat, f.lonA, f.lat)) return true;
    if (t.hasSecond() && outside(t.lonB, t.lat)) {
        if (visit(t.lonB, t.lat, f.lonA, f.lat)) return true;
        if (fB && visit(t.lonB, t.lat, f.lonB, f.lat)) return true;
    }
    return fB && visit(t.lonA, t.lat, f.lonB, f.lat);
}

// The longitudes a row's crossings span.
struct LonSpan {
    double west, east;
};

LonSpan lonSpan(const TracedRow &row) {
    if (!row.hasSecond()) return {row.lonA, row.lonA};
    return {std::min(row.lonA, row.lonB), std::max(row.lonA, row.lonB)};
}

// Whether no crossing of one span comes within width of one of the other.
bool apart(const LonSpan &a, const LonSpan &b, double width) {
    const double reach = width * kSlack;
    return b.west - a.east > reach || a.west - b.east > reach;
}

// The candidates of all pairs of rows within width() degrees of latitude, in
// the plain order, until visit returns true; width may shrink on the way.
// visit may be left out for a candidate farther than width() apart.
template <class Width, class Outside, class Visit>
void visitWindows(RowSpan tdoa, RowSpan fdoa, const Width &width, const Outside &outside, const Visit &visit) {
    int first = 0;  // no row before it is within the window of this or any later row
    const TracedRow *const tEnd = tdoa.rows + tdoa.count;
    for (const TracedRow *t = tdoa.rows; t < tEnd; ++t) {
        const double reach = width() * kSlack;
        while (first < fdoa.count && fdoa.rows[first].lat < t->lat - reach) ++first;
        if (first == fdoa.count) return;  // and so is every later window
        // Rows whose window ends below the next frequency-difference row have
        // nothing to visit: on to the first whose window reaches it.
        const double next = fdoa.rows[first].lat;
        if (next > t->lat + reach) {
            while (t + 1 < tEnd && next > t[1].lat + reach) ++t;
            continue;
        }
        const LonSpan tSpan = lonSpan(*t);
        for (int j = first; j < fdoa.count && fdoa.rows[j].lat <= t->lat + width() * kSlack; ++j)
            if (!apart(tSpan, lonSpan(fdoa.rows[j]), width()) && visitPair(*t, fdoa.rows[j], outside, visit)) return;
    }
}

// An upper bound of the smallest distance: each frequency-difference row
// against the time-difference rows next to it in latitude.
template <class Outside>
double guessDistance(RowSpan tdoa, RowSpan fdoa, const Outside &outside) {
    double guess = kSearchStart;
    const auto shorter = [&](double lonT, double latT, double lonF, double latF) {
        if (mayReach(lonT, latT, lonF, latF, guess)) guess = std::min(guess, distance(lonT, latT, lonF, latF));
        return false;
    };
    const TracedRow *const tEnd = tdoa.rows + tdoa.count;
    const TracedRow *above = tdoa.rows;  // the first row not below f, for rising f
    for (int j = 0; j < fdoa.count; ++j) {
        const TracedRow &f = fdoa.rows[j];
        while (above != tEnd && above->lat < f.lat) ++above;
        if (above != tEnd) visitPair(*above, f, outside, shorter);
        if (above != tdoa.rows) visitPair(*(above - 1), f, outside, shorter);
    }
    return guess;
}

template <class Outside>
Nearest nearestPair(RowSpan tdoa, RowSpan fdoa, const Outside &outside, double within) {
    double smallest = std::min(within, guessDistance(tdoa, fdoa, outside));
    visitWindows(
        tdoa, fdoa, [&] { return smallest; }, outside,
        [&](double lonT, double latT, double lonF, double latF) {
            if (mayReach(lonT, latT, lonF, latF, smallest))
                smallest = std::min(smallest, distance(lonT, latT, lonF, latF));
            return false;
        });
    Nearest best;
    if (!(smallest < kSearchStart)) return best;
    visitWindows(
        tdoa, fdoa, [&] { return smallest; }, outside,
        [&](double lonT, double latT, double lonF, double latF) {
            if (!mayReach(lonT, latT, lonF, latF, smallest) || distance(lonT, latT, lonF, latF) != smallest)
                return false;
            best = {smallest, lonT, latT};
            return true;
        });
    return best;
}

}  // namespace

Nearest coarseIntersect(RowSpan tdoa, RowSpan fdoa) {
    return nearestPair(tdoa, fdoa, [](double, double) { return true; }, kSearchStart);
}

Nearest secondaryIntersect(RowSpan tdoa, RowSpan fdoa, const ExclusionBox &box, double within) {
    return nearestPair(tdoa, fdoa, [&box](double lon, double lat) { return !box.contains(lon, lat); }, within);
}

}  // namespace twostar
