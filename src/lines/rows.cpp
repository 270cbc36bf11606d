/*
 * Bounds a search area and reduces traced rows to what the exports show.
 */
#include "lines/lines.h"

namespace twostar {

bool onTheEarth(const SearchArea &a) { return -90 <= a.latMin && a.latMax <= 90 && a.lonMax - a.lonMin <= 360; }

void readAsExported(std::vector<TracedRow> &rows) {
    std::size_t kept = 0;
    for (const TracedRow &row : rows) {
        const LineRow exported = exportedRow(row);
        if (readsAsEmpty(exported)) continue;
        // kept never passes the row being read, so no unread row is overwritten.
        rows[kept++] = {exported.lat, exported.lonA, exported.lonB == kAbsent ? kNoCrossing : exported.lonB};
    }
    rows.resize(kept);
}

}  // namespace twostar
