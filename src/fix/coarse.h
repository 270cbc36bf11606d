// The nearest pair of points of the two traced lines, in plane degrees.
#pragma once

#include "lines/lines.h"
#include "twostar.h"

namespace twostar {

inline constexpr double kNoSolution = 999;
inline constexpr double kSearchStart = 2000;     // degrees, start of both nearest searches
inline constexpr double kExclusionHalfWidth = 1.5;  // degrees, box around the coarse point
inline constexpr double kSecondaryAcceptance = 1.2; // degrees

struct RowSpan {
    const TracedRow *rows;
    int count;
};

// The open box lon0 +- 1.5, lat0 +- 1.5 that the secondary search keeps out of.
struct ExclusionBox {
    double lon0, lat0;
    bool contains(double lon, double lat) const;
};

struct Nearest {
    double distance = kSearchStart;  // degrees
    double lon = 0, lat = 0;         // the time-difference point of the pair
};

// The closest pair over all rows, both spans in rising latitude; equal
// distances keep the earlier candidate.
Nearest coarseIntersect(RowSpan tdoa, RowSpan fdoa);

// The same outside the box, with the box tests on the candidates' points;
// pairs farther apart than within degrees are not looked for.
Nearest secondaryIntersect(RowSpan tdoa, RowSpan fdoa, const ExclusionBox &box, double within = kSearchStart);

}  // namespace twostar
