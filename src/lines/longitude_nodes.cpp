#include "lines/longitude_nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geodesy/constants.h"
#include "numerics/numerics.h"

namespace twostar {

LongitudeNode nodeAt(double lon) {
    const double lambda = lon * kDegToRad;
    return {lon, std::cos(lambda), std::sin(lambda)};
}

double widestNodeSpacing(double lonMin, double lonMax, double step) {
    // The last node lies up to a step beyond lonMax.
    const double largest = std::max(std::fabs(lonMin), std::fabs(lonMax) + step);
    return step + (std::nextafter(largest, kInfinity) - largest);
}

LongitudeNodes::LongitudeNodes(double lonMin, double lonMax, double step) {
    if (!(lonMin < lonMax)) return;
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    // About the nodes to come; the loop below decides how many there are.
    const double expected = (lonMax - lonMin) / step + 2;
    if (expected > 0 && expected < kMaxNodes) nodes_.reserve(static_cast<std::size_t>(expected));
    nodes_.push_back({lonMin, kUnknown, kUnknown});
    for (double lo = lonMin;;) {
        const double next = lo + step;
        if (nodes_.size() == kMaxNodes) {
            complete_ = false;
            break;
        }
        nodes_.push_back({next, kUnknown, kUnknown});
        if (next == lo || !(lonMax > next)) break;
        lo = next;
    }
    count_ = static_cast<int>(nodes_.size());
    const int cells = count_ - 1;
    if (cells > 0) cellsPerDegree_ = cells / (nodes_[cells].lon - nodes_[0].lon);
}

int LongitudeNodes::cellOf(double lon) const {
    const int cells = size() - 1;
    if (cells < 1 || !(nodes_[0].lon <= lon && lon < nodes_[cells].lon)) return -1;
    // Accumulated nodes lie close to lonMin + k * step: a guess, then a walk.
    int k = std::clamp(static_cast<int>((lon - nodes_[0].lon) * cellsPerDegree_), 0, cells - 1);
    while (k > 0 && lon < nodes_[k].lon) --k;
    while (k < cells - 1 && nodes_[k + 1].lon <= lon) ++k;
    return k;
}

}  // namespace twostar
