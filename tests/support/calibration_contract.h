// What every calibration and consider ellipse must satisfy, whatever the
// input: shared by the tests and the calibration fuzz target.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>

#include "twostar.h"

namespace twostar::testing {

// Only NaN is caught here. Infinity passes, as it must, because a calibration without a result
// reports an infinite covariance.
inline bool anyNaN(std::initializer_list<double> values) {
    for (double v : values)
        if (std::isnan(v)) return true;
    return false;
}

inline bool anyNaN(const SatState &s) { return anyNaN({s.x, s.y, s.z, s.vx, s.vy, s.vz}); }
inline bool anyNaN(const GeoPoint &p) { return anyNaN({p.lon, p.lat, p.height}); }

// Taking the array by reference deduces its length, so the whole of it is visited; a plain pointer
// would not match this overload.
template <std::size_t n>
bool anyNaN(const double (&values)[n]) {
    for (double v : values)
        if (std::isnan(v)) return true;
    return false;
}

// NOT_CONVERGED counts as usable, so its covariance and statistics must meet the same rules as
// those of a converged result.
inline bool usableStatus(int status) {
    return status == TWOSTAR_CALIBRATION_OK || status == TWOSTAR_CALIBRATION_ONE_SITE ||
           status == TWOSTAR_CALIBRATION_NOT_CONVERGED;
}

inline const char *calibrationViolation(const Calibration &c, int count) {
    if (c.status < TWOSTAR_CALIBRATION_OK || c.status > TWOSTAR_CALIBRATION_NOT_CONVERGED) return "an unknown status";
    if (anyNaN(c.sat1) || anyNaN(c.sat2) || anyNaN(c.station1) || anyNaN(c.station2) || anyNaN(c.correction) ||
        anyNaN(c.covariance) || anyNaN(c.determined) ||
        anyNaN({c.timeOffset, c.frequencyOffset, c.cost, c.pValue, c.anchorTdoaResidual, c.anchorFdoaResidual}))
        return "a calibration field that is not a number";
    constexpr int n = TWOSTAR_PARAMETER_COUNT;
    // This branch has to return before the checks below, since the infinite covariance it demands
    // would fail their test for finite entries.
    if (!usableStatus(c.status)) {
        for (double x : c.correction)
            if (x != 0) return "no calibration, yet a correction";
        for (double x : c.covariance)
            if (x != std::numeric_limits<double>::infinity()) return "no calibration, yet a finite covariance";
        return nullptr;
    }
    // Entry (i, j) lies at n * i + j. Symmetry is compared exactly, without a rounding tolerance,
    // so mirrored entries must be equal. An infinite variance passes the sign test but is caught
    // at j == i.
    for (int i = 0; i < n; ++i) {
        if (!(c.covariance[n * i + i] >= 0)) return "a negative variance";
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(c.covariance[n * i + j]) || c.covariance[n * i + j] != c.covariance[n * j + i])
                return "a covariance not finite or not symmetric";
    }
    // The negated comparison also fails for NaN, which a plain test for d < 0 or d > 1 would let
    // through.
    for (double d : c.determined)
        if (!(0 <= d && d <= 1)) return "a determined share outside 0..1";
    if (c.determinedCombinations < 0 || c.determinedCombinations > TWOSTAR_STATE_COUNT)
        return "determined combinations outside 0..12";
    if (!(0 <= c.pValue && c.pValue <= 1)) return "a p-value outside 0..1";
    // Two differences a reference, less two: one reference leaves 0 degrees of freedom and four
    // leave 6. The caller's count must therefore be the number of references given to the
    // calibration.
    if (c.degreesOfFreedom != 2 * count - 2 || c.references != count) return "degrees of freedom not 2 count - 2";
    return nullptr;
}

inline const char *considerViolation(const ConsiderQuality &q) {
    if (anyNaN({q.covarianceEast, q.covarianceNorth, q.covarianceEastNorth, q.noiseEast, q.noiseNorth,
                q.noiseEastNorth, q.considerEast, q.considerNorth, q.considerEastNorth, q.heightShiftEast,
                q.heightShiftNorth, q.residualCorrelation}))
        return "a consider field that is not a number";
    if (!(-1 <= q.residualCorrelation && q.residualCorrelation <= 1)) return "a correlation outside -1..1";
    // The variances' signs are judged only when the nested quality is OK, whereas the NaN and
    // correlation rules above hold for any status.
    if (q.quality.status == TWOSTAR_QUALITY_OK && !(q.covarianceEast >= 0 && q.covarianceNorth >= 0))
        return "a negative position variance";
    return nullptr;
}

}  // namespace twostar::testing
