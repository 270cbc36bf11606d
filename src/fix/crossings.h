// Crossings of the two lines that the nearest pairs of row samples miss:
// where a line runs along the rows its samples lie far apart, and the pair
// nearest in the plane may be no crossing at all. The branches of the lines
// intersect wherever they cross, however they run; those intersections,
// refined, fill the solutions the rows left without a crossing.
#pragma once

#include <cstddef>
#include <vector>

#include "lines/branches.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

// A crossing found this close to a solution is that solution.
inline constexpr double kSameCrossing = 1000;  // metres
// At most this many intersections are handed on to be refined, and at most
// this many columns traced (some eight residuals each), so that lines winding
// around each other cost bounded work; joins beyond the columns stay straight.
inline constexpr std::size_t kMaxBranchCrossings = 16;
inline constexpr double kMaxBranchColumns = 1 << 16;

// Where a branch of the time-difference line meets one of the
// frequency-difference line, row by row of the time-difference line, each
// point more than apart degrees (in longitude or latitude) from those before
// it; at most kMaxBranchCrossings. Each join of a branch (branchJoins) stands
// for it straight, except where a join of each line runs along the rows and
// the two overlap in latitude and longitude: both are then traced across
// their columns (at most kMaxBranchColumns). A line that runs across a
// strip from row to row and crosses the other's branch once there also
// crosses the branch's straight join (the branch stays in the strip), so only
// joins that both run along the rows need the columns.
std::vector<PlanePoint> branchIntersections(const FixGrid &grid, const TdoaResidual &tdoa,
                                            const std::vector<TracedRow> &tdoaRows, const FdoaResidual &fdoa,
                                            const std::vector<TracedRow> &fdoaRows, double apart);

// The distance between two points, metres.
double metresApart(const GeoPoint &a, const GeoPoint &b);

// Whether a solution gives a point: FOUND, NOT_CONVERGED or NOT_VISIBLE.
bool hasPoint(const FixSolution &s);

// Whether it is a crossing: a point that solves both equations within their
// tolerance, FOUND or NOT_VISIBLE.
bool isCrossing(const FixSolution &s);

// Whether both solutions are crossings and not one: no room for another.
bool holdsTwoCrossings(const FixReport &report);

// The report of the rows with crossings the rows missed in its free slots.
// The primary is free where it is no crossing; the secondary where it is no
// crossing or the primary's. A candidate fills a free slot, primary first,
// when it is a crossing inside area and not within kSameCrossing of a point
// of the report or of the other candidate taken; visible (FOUND) candidates
// come before NOT_VISIBLE ones, each in the order given.
FixReport withMissedCrossings(const FixReport &rows, const std::vector<FixSolution> &candidates,
                              const SearchArea &area);

}  // namespace twostar
