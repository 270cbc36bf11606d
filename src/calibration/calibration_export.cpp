// The exports of the calibration and of the fixes that take its corrections
// and the emitter's height.
#include <algorithm>
#include <span>

#include "calibration/calibrate.h"
#include "calibration/calibrated.h"
#include "calibration/combined.h"
#include "calibration/consider.h"
#include "calibration/height.h"
#include "fix/locate.h"
#include "multi/combine.h"
#include "twostar.h"

namespace {

constexpr FixPrior kNoPrior = TWOSTAR_NO_PRIOR;

// The caller's fits as a span, empty unless they are given for a count in range; every record unresolved.
std::span<MeasurementFit> clearedFits(MeasurementFit *fits, int count, int most) {
    const std::span<MeasurementFit> out = fits && count > 0 && count <= most
                                              ? std::span<MeasurementFit>(fits, static_cast<std::size_t>(count))
                                              : std::span<MeasurementFit>();
    std::fill(out.begin(), out.end(), twostar::unresolvedFit());
    return out;
}

}  // namespace

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_CALIBRATE(const CalibrationSetup *setup,
                                                           const ReferenceEmitter *references, int count,
                                                           Calibration *calibration, MeasurementFit *fits) {
    using namespace twostar;
    if (!calibration) return;
    const std::span<MeasurementFit> fitsOut = clearedFits(fits, count, TWOSTAR_CALIBRATION_MAX_REFERENCES);
    if (!setup || !references || count < 1) {
        *calibration = unresolvedCalibration(setup, TWOSTAR_CALIBRATION_INVALID_INPUT);
        return;
    }
    try {
        *calibration = calibrate(*setup, {references, static_cast<std::size_t>(count)}, fitsOut);
    } catch (...) {
        // Only a failed allocation can land here; it must not cross the C boundary.
        std::fill(fitsOut.begin(), fitsOut.end(), unresolvedFit());
        *calibration = unresolvedCalibration(setup, TWOSTAR_CALIBRATION_NOT_FINITE);
    }
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_CALIBRATED(const Measurement *measurement,
                                                            const Calibration *calibration, Measurement *calibrated) {
    using namespace twostar;
    if (!measurement || !calibrated) return;
    *calibrated = calibration && usableCalibration(*calibration) ? calibratedMeasurement(*measurement, *calibration)
                                                                 : *measurement;
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_ERRC(const Measurement *measurement, const FixPrior *prior,
                                                      const GeoPoint *point, ConsiderQuality *quality) {
    using namespace twostar;
    if (!quality) return;
    *quality = measurement && point ? assessWithPrior(*measurement, prior ? *prior : kNoPrior, *point)
                                    : unresolvedConsider(TWOSTAR_QUALITY_INVALID_INPUT);
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXC(const Measurement *measurement, const FixPrior *prior,
                                                      const FixSettings *settings, FixReport *report) {
    using namespace twostar;
    if (!report) return;
    const FixPrior p = prior ? *prior : kNoPrior;
    if (!measurement || !usablePrior(p)) {
        *report = withoutSolutions(TWOSTAR_FIX_INVALID_INPUT);
        return;
    }
    const Measurement used = p.calibration ? calibratedMeasurement(*measurement, *p.calibration) : *measurement;
    const FixSettings s = settings ? *settings : kStandardSettings;
    TwoStar_FIXS(&used, &s, report);
    if (p.assumedHeight == 0) return;
    FixReport moved = {atHeight(report->primary, used, p.assumedHeight, s.elevationMask),
                       atHeight(report->secondary, used, p.assumedHeight, s.elevationMask)};
    *report = visibleFirst(distinctSecondary(moved));
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTIC(const Measurement *measurements, int count,
                                                        const FixPrior *prior, const FixSettings *settings,
                                                        MultiFix *fix, MultiFix *alternative, MeasurementFit *fits) {
    using namespace twostar;
    if (!fix) return;
    const std::span<MeasurementFit> fitsOut = clearedFits(fits, count, TWOSTAR_MULTI_MAX_MEASUREMENTS);
    Combination result = {unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT), unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT),
                          0};
    if (measurements && count >= 1 && count <= TWOSTAR_MULTI_MAX_MEASUREMENTS) {
        try {
            result = combineWithPrior({measurements, static_cast<std::size_t>(count)}, prior ? *prior : kNoPrior,
                                      settings ? *settings : kStandardSettings, fitsOut);
        } catch (...) {
            std::fill(fitsOut.begin(), fitsOut.end(), unresolvedFit());
            result = {unresolvedMulti(TWOSTAR_MULTI_NO_CANDIDATE), unresolvedMulti(TWOSTAR_MULTI_NO_CANDIDATE), 0};
        }
    }
    *fix = result.fix;
    if (alternative) *alternative = result.alternative;
}
