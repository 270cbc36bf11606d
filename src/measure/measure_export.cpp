// The export of the measurement.
#include <new>

#include "measure/measure.h"
#include "twostar.h"

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_MEASURE(const float *recording1, const float *recording2,
                                                         long long samples, const MeasureSettings *settings,
                                                         MeasureResult *result, MeasureSurface *surface) {
    if (!result) return;
    if (!recording1 || !recording2 || !settings) {
        *result = twostar::measure::invalidResult();
        return;
    }
    try {
        *result = twostar::measure::measure(recording1, recording2, samples, *settings, surface);
    } catch (const std::bad_alloc &) {
        *result = twostar::measure::invalidResult();
    }
}
