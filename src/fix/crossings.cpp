#include "fix/crossings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

#include "geodesy/geodesy.h"
#include "lines/lines.h"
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

// The columns both lines may still be traced across.
class ColumnBudget {
public:
    // Whether count more columns are within the budget, which they then take.
    bool spend(double count) {
        if (count > left_) return false;
        left_ -= count;
        return true;
    }

private:
    double left_ = kMaxBranchColumns;
};

// The joins of a line, each traced across its columns when first asked for
// and the budget allows.
template <class Residual>
class TracedJoins {
public:
    TracedJoins(std::vector<BranchJoin> joins, double step, const Residual &residual)
        : joins_(std::move(joins)),
          bounds_(joins_.size()),
          straight_(joins_.size()),
          traced_(joins_.size()),
          step_(step),
          residual_(residual) {
        for (std::size_t i = 0; i < joins_.size(); ++i) {
            bounds_[i] = boundsOf(joins_[i]);
            straight_[i] = {joins_[i].from, joins_[i].to};
        }
    }

    const std::vector<BranchJoin> &joins() const { return joins_; }
    const Bounds &bounds(std::size_t i) const { return bounds_[i]; }
    bool runsAlongRows(std::size_t i) const { return twostar::runsAlongRows(joins_[i], step_); }

    JoinPieces straight(std::size_t i) const { return {&straight_[i], &straight_[i] + 1}; }

    void traceAcrossColumns(std::size_t i, ColumnBudget &budget) {
        Range &r = traced_[i];
        if (r.done || !budget.spend(columnsAcross(joins_[i], step_))) return;
        r = {true, pieces_.size(), 0};
        twostar::traceAcrossColumns(joins_[i], step_, residual_, pieces_);
        r.last = pieces_.size();
    }

    // Its trace where there is one, else the straight join.
    JoinPieces best(std::size_t i) const {
        const Range &r = traced_[i];
        return r.done ? JoinPieces{pieces_.data() + r.first, pieces_.data() + r.last} : straight(i);
    }

private:
    struct Range {
        bool done = false;
        std::size_t first = 0, last = 0;
    };
    std::vector<BranchJoin> joins_;
    std::vector<Bounds> bounds_;
    std::vector<LinePiece> straight_, pieces_;
    std::vector<Range> traced_;
    double step_;
    const Residual &residual_;
};

// Every join that starts at row i lies within these: from a step below the
// row to a step above it, between the crossings of the row and the next.
Bounds reachOfRow(const std::vector<TracedRow> &rows, std::size_t i, double step) {
    Bounds reach = {rows[i].lonA, rows[i].lonA, rows[i].lat - step, rows[i].lat + step};
    const auto widen = [&reach](double lon) {
        reach.west = std::min(reach.west, lon);
        reach.east = std::max(reach.east, lon);
    };
    for (std::size_t k = i; k < std::min(i + 2, rows.size()); ++k) {
        widen(rows[k].lonA);
        if (rows[k].hasSecond()) widen(rows[k].lonB);
    }
    return reach;
}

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

// The points where pieces of the two lines meet, each more than apart
// degrees from those before it, up to kMaxBranchCrossings.
class Meetings {
public:
    explicit Meetings(double apart) : apart_(apart) {}

    // Adds where pieces of a meet pieces of b; true once no more are wanted.
    bool add(JoinPieces a, JoinPieces b) {
        for (const LinePiece *p = a.first; p != a.last; ++p)
            for (const LinePiece *q = b.first; q != b.last; ++q) {
                if (!overlap(boundsOf(*p), boundsOf(*q))) continue;
                const std::optional<PlanePoint> point = meeting(*p, *q);
                if (!point || std::any_of(found_.begin(), found_.end(),
                                          [&](const PlanePoint &seen) { return within(seen, *point, apart_); }))
                    continue;
                found_.push_back(*point);
                if (found_.size() == kMaxBranchCrossings) return true;
            }
        return false;
    }

    std::vector<PlanePoint> take() { return std::move(found_); }

private:
    double apart_;
    std::vector<PlanePoint> found_;
};

// Meets a time-difference join with the frequency-difference joins from
// begin to end, tracing both across their columns where both run along the
// rows; true once no more meetings are wanted. columns holds the join's trace.
bool meetJoin(const BranchJoin &t, double step, const TdoaResidual &tdoa, TracedJoins<FdoaResidual> &f,
              std::size_t begin, std::size_t end, std::vector<LinePiece> &columns, ColumnBudget &budget,
              Meetings &meetings) {
    const LinePiece straight = {t.from, t.to};
    JoinPieces pieces = {&straight, &straight + 1};
    const Bounds bounds = boundsOf(t);
    bool asked = false;
    for (std::size_t j = begin; j < end; ++j) {
        if (!overlap(bounds, f.bounds(j))) continue;
        if (runsAlongRows(t, step) && f.runsAlongRows(j)) {
            if (!asked && budget.spend(columnsAcross(t, step))) {
                columns.clear();
                traceAcrossColumns(t, step, tdoa, columns);
                pieces = {columns.data(), columns.data() + columns.size()};
            }
            asked = true;
            f.traceAcrossColumns(j, budget);
        }
        if (meetings.add(pieces, f.best(j))) return true;
    }
    return false;
}

}  // namespace

std::vector<PlanePoint> branchIntersections(const FixGrid &grid, const TdoaResidual &tdoa,
                                            const std::vector<TracedRow> &tdoaRows, const FdoaResidual &fdoa,
                                            const std::vector<TracedRow> &fdoaRows, double apart) {
    if (tdoaRows.empty() || fdoaRows.empty()) return {};
    const SearchArea &area = grid.area;
    const double tStep = grid.tdoaStep;
    // A join reaches at most a step beyond its line's rows.
    TracedJoins<FdoaResidual> f(
        branchJoins(area, grid.fdoaStep, fdoaRows, tdoaRows.front().lat - tStep, tdoaRows.back().lat + tStep),
        grid.fdoaStep, fdoa);
    const std::vector<BranchJoin> &fJoins = f.joins();
    if (fJoins.empty()) return {};
    Meetings meetings(apart);
    ColumnBudget budget;
    std::vector<LinePiece> columns;
    const double south = fJoins.front().low - tStep, north = fJoins.back().high + tStep;
    const auto first = std::lower_bound(tdoaRows.begin(), tdoaRows.end(), south,
                                        [](const TracedRow &r, double lat) { return r.lat < lat; });
    // Strips never fall along either line, so the frequency-difference joins
    // that a time-difference row's joins can meet form a window that only moves north.
    std::size_t begin = 0;
    for (auto row = first; row != tdoaRows.end() && row->lat <= north; ++row) {
        const std::size_t i = static_cast<std::size_t>(row - tdoaRows.begin());
        const Bounds reach = reachOfRow(tdoaRows, i, tStep);
        while (begin < fJoins.size() && fJoins[begin].high < reach.south) ++begin;
        std::size_t end = begin;
        bool near = false;
        for (; end < fJoins.size() && fJoins[end].low <= reach.north; ++end)
            near = near || overlap(reach, f.bounds(end));
        if (!near) continue;
        const RowJoins joins = rowJoins(area, tStep, tdoaRows, i);
        for (int k = 0; k < joins.count; ++k)
            if (meetJoin(joins.joins[k], tStep, tdoa, f, begin, end, columns, budget, meetings)) return meetings.take();
    }
    return meetings.take();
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
    if (!isCrossing(rows.secondary) || sameCrossing(rows.secondary, rows.primary))
        free[freeSlots++] = &report.secondary;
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
