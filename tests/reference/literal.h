// The reference path: the lines and the fix computed literally, every grid
// point through the full geodetic conversion and the nearest-pair searches
// over all pairs. The library's fast path must give exactly these bits.
#pragma once

#include <vector>

#include "twostar.h"

namespace twostar::literal {

std::vector<LineRow> traceTdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dtoTarget, double dtoRef);

std::vector<LineRow> traceFdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dfoTarget, double dfoRef,
                               double fUpTarget, double fDownTarget, double fUpRef, double fDownRef);

FixResult fix(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
              const GeoPoint &station2, const GeoPoint &refSite, double dtoTarget, double dfoTarget,
              double dtoRef, double dfoRef, double fUpTarget, double fDownTarget, double fUpRef,
              double fDownRef);

}  // namespace twostar::literal
