// The export that combines many measurements into one position.
#include <algorithm>
#include <span>

#include "fix/locate.h"
#include "multi/combine.h"
#include "twostar.h"

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTI(const Measurement *measurements, int count,
                                                       const FixGrid *grid, MultiFix *fix,
                                                       MeasurementFit *fits) {
    using namespace twostar;
    if (!fix) return;
    const std::span<MeasurementFit> fitsOut =
        fits && count > 0 ? std::span<MeasurementFit>(fits, static_cast<std::size_t>(count))
                          : std::span<MeasurementFit>();
    std::fill(fitsOut.begin(), fitsOut.end(), unresolvedFit());
    if (!measurements || count < 1) {
        *fix = unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT);
        return;
    }
    try {
        *fix =
            combine({measurements, static_cast<std::size_t>(count)}, grid ? *grid : kStandardGrid, fitsOut);
    } catch (...) {
        // Only a failed allocation can land here; it must not cross the C boundary.
        std::fill(fitsOut.begin(), fitsOut.end(), unresolvedFit());
        *fix = unresolvedMulti(TWOSTAR_MULTI_NO_CANDIDATE);
    }
}
