#include "fix/crossings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "geodesy/geodesy.h"
#include "models/vector3.h"

namespace twostar {

namespace {

struct Bounds {
    double west, east, south, north;
};

struct PlacedPiece {
    LinePiece piece;
    Bounds bounds;
};

Bounds boundsOf(const LinePiece &p) {
    return {std::min(p.from.lon, p.to.lon), std::max(p.from.lon, p.to.lon), std::min(p.from.lat, p.to.lat),
            std::max(p.from.lat, p.to.lat)};
}

bool overlap(const Bounds &a, const Bounds &b) {
    return a.west <= b.east && b.west <= a.east && a.south <= b.north && b.south <= a.north;
}

// The point two pieces share, if any; parallel pieces share none.
std::optional<PlanePoint> meeting(const LinePiece &a, const LinePiece &b) {
    const double ax = a.to.lon - a.from.lon, ay = a.to.lat - a.from.lat;
    const double bx = b.to.lon - b.from.lon, by = b.to.lat - b.from.lat;
    const double cross = ax * by - ay * bx;
    if (!(cross != 0)) return std::nullopt;
    const double cx = b.from.lon - a.from.lon, cy = b.from.lat - a.from.lat;
    const double alongA = (cx * by - cy * bx) / cross, alongB = (cx * ay - cy * ax) / cross;
    if (!(0 <= alongA && alongA <= 1 && 0 <= alongB && alongB <= 1)) return std::nullopt;
    return PlanePoint{a.from.lon + alongA * ax, a.from.lat + alongA * ay};
}

bool within(const PlanePoint &a, const PlanePoint &b, double apart) {
    return std::fabs(a.lon - b.lon) <= apart && std::fabs(a.lat - b.lat) <= apart;
}

double metresApart(const GeoPoint &a, const GeoPoint &b) { return lengthForward(minus(geoToEcef(a), geoToEcef(b))); }

bool sameCrossing(const FixSolution &a, const FixSolution &b) {
    return hasPoint(a) && hasPoint(b) && metresApart(a.point, b.point) < kSameCrossing;
}

// Whether a point, longitude in (-180, 180], lies in the area in its own longitudes.
bool inside(const GeoPoint &p, const SearchArea &area) {
    if (!(area.latMin <= p.lat && p.lat <= area.latMax)) return false;
    double east = std::fmod(p.lon - area.lonMin, 360.0);
    if (east < 0) east += 360;
    return area.lonMin + east <= area.lonMax;
}

}  // namespace

std::vector<PlanePoint> intersections(const std::vector<LinePiece> &tdoa, std::vector<LinePiece> fdoa,
                                      double apart) {
    std::vector<PlacedPiece> placed;
    placed.reserve(fdoa.size());
    double tallest = 0;  // degrees of latitude, of any frequency-difference piece
    for (const LinePiece &p : fdoa) {
        placed.push_back({p, boundsOf(p)});
        tallest = std::max(tallest, placed.back().bounds.north - placed.back().bounds.south);
    }
    // Ties broken by every coordinate: the order, and so the result, is one.
    const auto key = [](const PlacedPiece &p) {
        return std::array<double, 4>{p.bounds.south, p.bounds.west, p.piece.from.lon, p.piece.to.lat};
    };
    std::sort(placed.begin(), placed.end(), [&](const PlacedPiece &a, const PlacedPiece &b) { return key(a) < key(b); });
    std::vector<PlanePoint> found;
    for (const LinePiece &t : tdoa) {
        const Bounds bounds = boundsOf(t);
        // Pieces starting further south than the tallest reaches end before this one starts.
        auto f = std::lower_bound(placed.begin(), placed.end(), bounds.south - tallest,
                                  [](const PlacedPiece &p, double south) { return p.bounds.south < south; });
        for (; f != placed.end() && f->bounds.south <= bounds.north; ++f) {
            if (!overlap(bounds, f->bounds)) continue;
            const std::optional<PlanePoint> point = meeting(t, f->piece);
            if (!point || std::any_of(found.begin(), found.end(),
                                      [&](const PlanePoint &q) { return within(q, *point, apart); }))
                continue;
            found.push_back(*point);
            if (found.size() == kMaxBranchCrossings) return found;
        }
    }
    return found;
}

bool hasPoint(const FixSolution &s) {
    return s.status == TWOSTAR_FIX_FOUND || s.status == TWOSTAR_FIX_NOT_CONVERGED ||
           s.status == TWOSTAR_FIX_NOT_VISIBLE;
}

bool isCrossing(const FixSolution &s) { return s.status == TWOSTAR_FIX_FOUND || s.status == TWOSTAR_FIX_NOT_VISIBLE; }

bool holdsTwoCrossings(const FixReport &r) {
    return isCrossing(r.primary) && isCrossing(r.secondary) && !sameCrossing(r.primary, r.secondary);
}

FixReport withMissedCrossings(const FixReport &rows, const std::vector<FixSolution> &candidates,
                              const SearchArea &area) {
    FixReport report = rows;
    FixSolution *free[2];
    int freeSlots = 0, filled = 0;
    if (!isCrossing(rows.primary)) free[freeSlots++] = &report.primary;
    if (!isCrossing(rows.secondary) || sameCrossing(rows.secondary, rows.primary)) free[freeSlots++] = &report.secondary;
    for (int status : {TWOSTAR_FIX_FOUND, TWOSTAR_FIX_NOT_VISIBLE})
        for (const FixSolution &c : candidates) {
            if (filled == freeSlots) return report;
            if (c.status != status || !inside(c.point, area) || sameCrossing(c, rows.primary) ||
                sameCrossing(c, rows.secondary) || (filled == 1 && sameCrossing(c, *free[0])))
                continue;
            *free[filled++] = c;
        }
    return report;
}

}  // namespace twostar
