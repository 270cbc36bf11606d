// The exports that combine many measurements into one position.
#include <algorithm>
#include <span>

#include "fix/locate.h"
#include "multi/combine.h"
#include "twostar.h"

// Puts the combined fix behind a C interface, reporting through the caller's pointers and letting
// no exception out. TwoStar_MULTIS is the full entry and does the work; TwoStar_MULTI builds
// settings from a grid and delegates to it. Once fix is known to be non-null, results start as
// unresolved records, so a null measurements pointer or a count below 1 still yields defined
// output.
extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTIS(const Measurement *measurements, int count,
                                                        const FixSettings *settings, MultiFix *fix,
                                                        MultiFix *alternative, MeasurementFit *fits) {
    using namespace twostar;
    if (!fix) return;
    const std::span<MeasurementFit> fitsOut =
        fits && count > 0 ? std::span<MeasurementFit>(fits, static_cast<std::size_t>(count))
                          : std::span<MeasurementFit>();
    std::fill(fitsOut.begin(), fitsOut.end(), unresolvedFit());
    Combination result = {unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT), unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT),
                          0};
    if (measurements && count >= 1) {
        try {
            result = combine({measurements, static_cast<std::size_t>(count)}, settings ? *settings : kStandardSettings,
                             fitsOut);
        } catch (...) {
            // Only a failed allocation can land here; it must not cross the C boundary.
            std::fill(fitsOut.begin(), fitsOut.end(), unresolvedFit());
            // combine may have thrown at any stage, so the fits and both results are reset
            // together.
            result = {unresolvedMulti(TWOSTAR_MULTI_NO_CANDIDATE), unresolvedMulti(TWOSTAR_MULTI_NO_CANDIDATE), 0};
        }
    }
    *fix = result.fix;
    if (alternative) *alternative = result.alternative;
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTI(const Measurement *measurements, int count,
                                                       const FixGrid *grid, MultiFix *fix,
                                                       MeasurementFit *fits) {
    using namespace twostar;
    // The elevation mask is the standard one whichever grid is used.
    const FixSettings settings = {grid ? *grid : kStandardGrid, kStandardSettings.elevationMask};
    TwoStar_MULTIS(measurements, count, &settings, fix, nullptr, fits);
}
