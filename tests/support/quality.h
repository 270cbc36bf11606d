// TwoStar_ERR on a scenario, and the scenarios its tests share.
#pragma once

#include "support/scenario.h"
#include "twostar.h"

namespace twostar::testing {

// 100 ns on each time difference, 10 mHz on each frequency difference.
inline constexpr ErrorSigmas kMeasurementErrors = {100e-9, 10e-3, 0, 0};

inline FixQuality assess(const Scenario &s, const GeoPoint &point, const ErrorSigmas &sigmas) {
    FixQuality quality{};
    TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
                s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &point, &sigmas, &quality);
    return quality;
}

// The default setup with drifts mostly along y: the frequency-difference line
// turns to within seven degrees of the time-difference line at the emitter.
inline Scenario narrowCrossing() {
    Setup u;
    u.sat1 = geostationary(10.0, {0.4, 2.0, 0.3});
    u.sat2 = geostationary(12.5, {-0.7, -2.0, -0.2});
    return makeScenario(u);
}

}  // namespace twostar::testing
