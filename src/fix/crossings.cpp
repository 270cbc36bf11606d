#include "fix/crossings.h"

#include <algorithm>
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

Bounds boundsOf(const LinePiece &p) {
    return {std::min(p.from.lon, p.to.lon), std::max(p.from.lon, p.to.lon), std::min(p.from.lat, p.to.lat),
            std::max(p.from.lat, p.to.lat)};
}

// Every piece of a join lies within these.
Bounds boundsOf(const BranchJoin &j) {
    return {std::min(j.from.lon, j.to.lon), std::max(j.from.lon, j.to.lon), j.low, j.high};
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

// The pieces that stand for a join: itself, or its trace across columns.
struct JoinPieces {
    const LinePiece *first, *last;
};

JoinPieces piecesOf(const LinePiece &straight) { return {&straight, &straight + 1}; }

bool within(const PlanePoint &a, const PlanePoint &b, double apart) {
    return std::fabs(a.lon - b.lon) <= apart && std::fabs(a.lat - b.lat) <= apart;
}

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

std::vector<PlanePoint> branchIntersections(const FixGrid &grid, const TdoaResidual &tdoa,
                                            const std::vector<LineRow> &tdoaRows, const FdoaResidual &fdoa,
                                            const std::vector<LineRow> &fdoaRows, double apart) {
    std::vector<PlanePoint> found;
    if (tdoaRows.empty() || fdoaRows.empty()) return found;
    const SearchArea &area = grid.area;
    const double tStep = grid.tdoaStep, fStep = grid.fdoaStep;
    // A join reaches at most a step beyond its line's rows.
    const std::vector<BranchJoin> fJoins =
        branchJoins(area, fStep, fdoaRows, tdoaRows.front().lat - tStep, tdoaRows.back().lat + tStep);
    if (fJoins.empty()) return found;
    // The frequency-difference joins traced across columns so far, each once.
    std::vector<LinePiece> fPieces;
    struct Traced {
        bool done = false;
        std::size_t first = 0, last = 0;
    };
    std::vector<Traced> fTraced(fJoins.size());
    std::vector<LinePiece> tPieces;
    const double south = fJoins.front().low - tStep, north = fJoins.back().high + tStep;
    auto row = std::lower_bound(tdoaRows.begin(), tdoaRows.end(), south,
                                [](const LineRow &r, double lat) { return r.lat < lat; });
    // The strips' bounds never fall along either line, so the frequency-difference
    // joins that can overlap a time-difference join form a window that only moves north.
    std::size_t begin = 0;
    for (; row != tdoaRows.end() && row->lat <= north; ++row) {
        const RowJoins joins = rowJoins(area, tStep, tdoaRows, static_cast<std::size_t>(row - tdoaRows.begin()));
        for (int k = 0; k < joins.count; ++k) {
            const BranchJoin &t = joins.joins[k];
            while (begin < fJoins.size() && fJoins[begin].high < t.low) ++begin;
            const Bounds bounds = boundsOf(t);
            const LinePiece tStraight = {t.from, t.to};
            JoinPieces tSide = piecesOf(tStraight);
            bool tTraced = false;
            for (std::size_t j = begin; j < fJoins.size() && fJoins[j].low <= t.high; ++j) {
                const BranchJoin &f = fJoins[j];
                if (!overlap(bounds, boundsOf(f))) continue;
                if (runsAlongRows(t, tStep) && runsAlongRows(f, fStep)) {
                    if (!tTraced) {
                        tPieces.clear();
                        traceAcrossColumns(t, tStep, tdoa, tPieces);
                        tSide = {tPieces.data(), tPieces.data() + tPieces.size()};
                        tTraced = true;
                    }
                    if (!fTraced[j].done) {
                        fTraced[j] = {true, fPieces.size(), 0};
                        traceAcrossColumns(f, fStep, fdoa, fPieces);
                        fTraced[j].last = fPieces.size();
                    }
                }
                const LinePiece fStraight = {f.from, f.to};
                const JoinPieces fSide = fTraced[j].done
                                             ? JoinPieces{fPieces.data() + fTraced[j].first, fPieces.data() + fTraced[j].last}
                                             : piecesOf(fStraight);
                for (const LinePiece *p = tSide.first; p != tSide.last; ++p)
                    for (const LinePiece *q = fSide.first; q != fSide.last; ++q) {
                        if (!overlap(boundsOf(*p), boundsOf(*q))) continue;
                        const std::optional<PlanePoint> point = meeting(*p, *q);
                        if (!point || std::any_of(found.begin(), found.end(), [&](const PlanePoint &seen) {
                                return within(seen, *point, apart);
                            }))
                            continue;
                        found.push_back(*point);
                        if (found.size() == kMaxBranchCrossings) return found;
                    }
            }
        }
    }
    return found;
}

double metresApart(const GeoPoint &a, const GeoPoint &b) { return lengthForward(minus(geoToEcef(a), geoToEcef(b))); }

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
