#include "lines/longitude_nodes.h"

#include <cmath>
#include <limits>

#include "geodesy/constants.h"

namespace twostar {

LongitudeNode nodeAt(double lon) {
    const double lambda = lon * kDegToRad;
    return {lon, std::cos(lambda), std::sin(lambda)};
}

LongitudeNodes::LongitudeNodes(double lonMin, double lonMax, double step) {
    if (!(lonMin < lonMax)) return;
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    nodes_.push_back({lonMin, kUnknown, kUnknown});
    for (double lo = lonMin;;) {
        const double next = lo + step;
        if (size() == kMaxNodes) {
            complete_ = false;
            return;
        }
        nodes_.push_back({next, kUnknown, kUnknown});
        if (next == lo || !(lonMax > next)) return;
        lo = next;
    }
}

}  // namespace twostar
