/*
 * Turns residuals of earlier rows into runs of nodes whose sign is already proven on the current
 * row. beginRow builds the intervals, startRun tests node 0 and extend walks on from there. Each
 * row needs beginRow first, since it swaps the two buffers and resets the cursor.
 */
#include "lines/anchors.h"

#include <cmath>

#include "numerics/numerics.h"

namespace twostar {

void Anchors::beginRow(double gap, const RowSkip &bound) {
    current_ = 1 - current_;
    previousCount_ = currentCount_;
    currentCount_ = cursor_ = 0;
    // Locals the compiler can keep in registers: the stores below could
    // otherwise alias the bound's members and the counts.
    const RowSkip skip = bound;
    Anchor *const previous = rows_[1 - current_].data();
    Interval *const intervals = intervals_.data();
    std::size_t count = 0;
    for (std::size_t i = 0; i < previousCount_; ++i) {
        Anchor &a = previous[i];
        a.distance += gap;
        // A residual at node 5 with a reach of 7 covers nodes -2 to 12; a reach of 0 drops the
        // anchor.
        const int reach = a.age < kMaxAge ? skip.safeNodesAway(a.rho, a.distance) : 0;
        if (reach > 0) intervals[count++] = {a.node - reach, a.node + reach, a.rho > 0, static_cast<int>(i)};
    }
    intervalCount_ = count;
}

bool Anchors::startRun(bool &positive, int &last) {
    for (std::size_t k = 0; k < intervalCount_; ++k) {
        const Interval &i = intervals_[k];
        // Intervals are ordered by node, not by first, so stopping here may miss a proof but gives
        // no wrong sign.
        if (i.first > 0) break;
        if (i.last < 0) continue;
        positive = i.positive;
        last = extend(0, positive);
        return true;
    }
    return false;
}

double rowGap(const Parallel &a, const Parallel &b) {
    const double dR = a.radius * a.cosLat - b.radius * b.cosLat, dz = a.z - b.z;
    return std::sqrt(dR * dR + dz * dz) * kSlack;
}

}  // namespace twostar
