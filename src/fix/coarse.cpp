#include "fix/coarse.h"

#include <cmath>

#include "lines/lines.h"

namespace twostar {

bool ExclusionBox::contains(double lon, double lat) const {
    return lon0 - kExclusionHalfWidth < lon && lon < lon0 + kExclusionHalfWidth &&
           lat0 - kExclusionHalfWidth < lat && lat < lat0 + kExclusionHalfWidth;
}

namespace {

void consider(Nearest &best, double lonT, double latT, double lonF, double latF) {
    const double dLon = lonT - lonF, dLat = latT - latF;
    const double d = std::sqrt(dLon * dLon + dLat * dLat);
    if (best.distance > d) best = {d, lonT, latT};
}

}  // namespace

Nearest coarseIntersect(RowSpan tdoa, RowSpan fdoa) {
    Nearest best;
    for (int i = 0; i < tdoa.count; ++i) {
        const LineRow &t = tdoa.rows[i];
        for (int j = 0; j < fdoa.count; ++j) {
            const LineRow &f = fdoa.rows[j];
            consider(best, t.lonA, t.lat, f.lonA, f.lat);
            if (t.lonB != kAbsent) {
                consider(best, t.lonB, t.lat, f.lonA, f.lat);
                if (f.lonB != kAbsent) consider(best, t.lonB, t.lat, f.lonB, f.lat);
            }
            if (f.lonB != kAbsent) consider(best, t.lonA, t.lat, f.lonB, f.lat);
        }
    }
    return best;
}

Nearest secondaryIntersect(RowSpan tdoa, RowSpan fdoa, const ExclusionBox &box) {
    Nearest best;
    for (int i = 0; i < tdoa.count; ++i) {
        const LineRow &t = tdoa.rows[i];
        for (int j = 0; j < fdoa.count; ++j) {
            const LineRow &f = fdoa.rows[j];
            const bool fBOutside = f.lonB != kAbsent && !box.contains(f.lonB, f.lat);
            if (!box.contains(t.lonA, t.lat) && !box.contains(f.lonA, f.lat))
                consider(best, t.lonA, t.lat, f.lonA, f.lat);
            if (t.lonB != kAbsent && !box.contains(t.lonB, t.lat)) {
                consider(best, t.lonB, t.lat, f.lonA, f.lat);
                if (fBOutside) consider(best, t.lonB, t.lat, f.lonB, f.lat);
            }
            if (fBOutside) consider(best, t.lonA, t.lat, f.lonB, f.lat);
        }
    }
    return best;
}

}  // namespace twostar
