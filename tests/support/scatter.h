// The scatter of simulated fixes around the truth, on its horizontal plane.
#pragma once

#include <vector>

#include "quality/ellipse.h"
#include "twostar.h"

namespace twostar::testing {

struct EastNorth {
    double east, north;  // metres
};

// Where fix lies on the horizontal plane of truth.
EastNorth offset(const GeoPoint &fix, const GeoPoint &truth);

// The sample covariance (east, north; m^2) of offsets about their mean.
Symmetric2 sampleCovariance(const std::vector<EastNorth> &offsets);

}  // namespace twostar::testing
