// The reference path: the lines and the fix computed literally, every grid
// point through the full geodetic conversion and the nearest-pair searches
// over all pairs. The library's fast path must give exactly these bits: the
// counted rows those of TwoStar_SCXN and TwoStar_PCXN, marked (literal_scan.h)
// those of TwoStar_SCX and TwoStar_PCX, and the fix, which reads the lines
// as marked, that of TwoStar_DTFO_DW.
#pragma once

#include <vector>

#include "fix/coarse.h"
#include "reference/literal_scan.h"
#include "twostar.h"

namespace twostar::literal {

std::vector<CountedRow> traceTdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dtoTarget, double dtoRef,
                               CellEnds ends = CellEnds::evaluated);

std::vector<CountedRow> traceFdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dfoTarget, double dfoRef,
                               double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
                               CellEnds ends = CellEnds::evaluated);

// The nearest pair of points of the two lines over all pairs of rows, and the
// same keeping out of the box.
Nearest coarseIntersect(const std::vector<LineRow> &tdoa, const std::vector<LineRow> &fdoa);
Nearest secondaryIntersect(const std::vector<LineRow> &tdoa, const std::vector<LineRow> &fdoa,
                           const ExclusionBox &box);

FixResult fix(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
              const GeoPoint &station2, const GeoPoint &refSite, double dtoTarget, double dfoTarget,
              double dtoRef, double dfoRef, double fUpTarget, double fDownTarget, double fUpRef,
              double fDownRef, CellEnds ends = CellEnds::evaluated);

}  // namespace twostar::literal
