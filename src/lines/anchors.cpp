/*
 * Lets a row reuse residuals of earlier rows: beginRow turns them into intervals of proven sign,
 * which startRun and extend then walk in node order.
 */
#include "lines/anchors.h"

#include <cmath>

#include "numerics/numerics.h"

namespace twostar {

void Anchors::beginRow(double gap, const RowSkip &bound) {
    current_ = 1 - current_;
    previousCount_ = currentCount_;
    currentCount_ = intervalCount_ = cursor_ = 0;
    for (std::size_t i = 0; i < previousCount_; ++i) {
        Anchor &a = rows_[1 - current_][i];
        a.distance += gap;
        // Summed gaps bound the distance from above; an anchor without reach gets no interval, so
        // extend cannot carry it on.
        const int reach = a.age < kMaxAge ? bound.safeNodesAway(a.rho, a.distance) : 0;
        if (reach > 0) intervals_[intervalCount_++] = {a.node - reach, a.node + reach, a.rho > 0, static_cast<int>(i)};
    }
}

bool Anchors::startRun(bool &positive, int &last) {
    for (std::size_t k = 0; k < intervalCount_; ++k) {
        const Interval &i = intervals_[k];
        if (i.first > 0) break;
        if (i.last < 0) continue;
        positive = i.positive;
        last = extend(0, positive);
        return true;
    }
    return false;
}

double rowGap(const Parallel &a, const Parallel &b) {
    // At equal longitude both points share a meridian plane, so two coordinates suffice.
    const double dR = a.radius * a.cosLat - b.radius * b.cosLat, dz = a.z - b.z;
    return std::sqrt(dR * dR + dz * dz) * kSlack;
}

}  // namespace twostar
