// The exports of the plausibility check.
#include <algorithm>

#include "check/check.h"
#include "check/explain.h"
#include "twostar.h"

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_CHECK(const Measurement *measurement, const GeoPoint *emitter,
                                                       CheckFinding *findings, int capacity, int *count) {
    // Nothing here allocates or throws: the findings live in a fixed array.
    const twostar::Findings all = twostar::checkMeasurement(measurement, emitter);
    const int written = findings ? std::clamp(capacity, 0, all.count) : 0;
    std::copy_n(all.items.begin(), written, findings);
    if (count) *count = all.count;
}

extern "C" TWOSTAR_API int TWOSTAR_CALL TwoStar_EXPLAIN(const CheckFinding *finding, char *text, int size) {
    return twostar::explain(finding, text, size);
}
