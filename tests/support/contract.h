// What every result of the exports must satisfy, whatever the input: shared
// by the tests and the fuzz targets. Each check returns the first broken rule,
// or nullptr when the result keeps them all; none of them allocates.
#pragma once

#include <cmath>

#include "fix/coarse.h"
#include "lines/lines.h"
#include "twostar.h"

namespace twostar::testing {

// True when the line exports sweep the area at all.
inline bool sweepable(const SearchArea &a) {
    return std::isfinite(a.latMin) && std::isfinite(a.latMax) && std::isfinite(a.lonMin) &&
           std::isfinite(a.lonMax) && a.latMin <= a.latMax && a.lonMin < a.lonMax;
}

inline const char *crossingViolation(const SearchArea &area, double step, double lon) {
    if (lon == kAbsent) return nullptr;
    if (!std::isfinite(lon)) return "a crossing that is not finite";
    // A crossing in the last cell may lie past lonMax; a step that rounds up at
    // large longitudes stays below two steps.
    if (!(area.lonMin <= lon && lon <= area.lonMax + 2 * step)) return "a crossing outside the scanned cells";
    return nullptr;
}

// A row array and count as handed out for area with the given step.
inline const char *lineViolation(const SearchArea &area, double step, const double *array, int count) {
    if (count < 0) return "a negative row count";
    if ((array == nullptr) != (count == 0)) return "the row array and the row count disagree";
    if (count > 0 && !sweepable(area)) return "rows from an area that is not swept";
    const LineRow *rows = reinterpret_cast<const LineRow *>(array);
    for (int i = 0; i < count; ++i) {
        const LineRow &row = rows[i];
        if (!(area.latMin <= row.lat && row.lat <= area.latMax)) return "a row outside the latitude bounds";
        if (i > 0 && !(rows[i - 1].lat < row.lat)) return "rows not in rising latitude";
        if (row.lonA == kAbsent && row.lonB == kAbsent) return "a row without a crossing";
        if (const char *v = crossingViolation(area, step, row.lonA)) return v;
        if (const char *v = crossingViolation(area, step, row.lonB)) return v;
        if (row.lonB != kAbsent && !(row.lonA <= row.lonB)) return "crossings of a row out of order";
    }
    return nullptr;
}

inline bool isNoSolution(const GeoPoint &p) {
    return p.lon == kNoSolution && p.lat == kNoSolution && p.height == kNoSolution;
}

// One solution of a fix: the 999 sentinel or a finite point on the globe.
inline const char *solutionViolation(const GeoPoint &p) {
    if (isNoSolution(p)) return nullptr;
    if (!std::isfinite(p.lon) || !std::isfinite(p.lat) || !std::isfinite(p.height))
        return "a solution that is neither finite nor 999";
    if (!(-180 < p.lon && p.lon <= 180)) return "a longitude outside (-180, 180]";
    if (!(-90 <= p.lat && p.lat <= 90)) return "a latitude beyond a pole";
    return nullptr;
}

}  // namespace twostar::testing
