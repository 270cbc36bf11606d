// The reference path: the lines and the fix computed literally, every grid
// point through the full geodetic conversion and the nearest-pair searches
// over all pairs, with the reference's own geodesy, models and refinement
// (literal_models.h). The library's fast path must give exactly these bits:
// the counted rows those of TwoStar_SCXN and TwoStar_PCXN, marked
// (literal_scan.h) those of TwoStar_SCX and TwoStar_PCX, and the fix, which
// reads the lines as marked, that of TwoStar_DTFO_DW.
#pragma once

#include <vector>

#include "reference/literal_scan.h"
#include "twostar.h"

namespace twostar::literal {

// Where the step is not given, each line's own.
std::vector<CountedRow> traceTdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dtoTarget, double dtoRef,
                               CellEnds ends = CellEnds::evaluated, double step = kTdoaStep);

std::vector<CountedRow> traceFdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dfoTarget, double dfoRef,
                               double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
                               CellEnds ends = CellEnds::evaluated, double step = kFdoaStep);

// The nearest pair of points of two lines, in plane degrees, and its
// time-difference point.
struct Nearest {
    double distance = 2000;  // degrees, the searches' start
    double lon = 0, lat = 0;
};

// The closest pair over all pairs of rows, and the same keeping out of the
// open box of half-width 1.5 degrees around (lon0, lat0).
Nearest coarseIntersect(const std::vector<LineRow> &tdoa, const std::vector<LineRow> &fdoa);
Nearest secondaryIntersect(const std::vector<LineRow> &tdoa, const std::vector<LineRow> &fdoa, double lon0,
                           double lat0);

FixResult fix(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
              const GeoPoint &station2, const GeoPoint &refSite, double dtoTarget, double dfoTarget,
              double dtoRef, double dfoRef, double fUpTarget, double fDownTarget, double fUpRef,
              double fDownRef, CellEnds ends = CellEnds::evaluated);

}  // namespace twostar::literal
