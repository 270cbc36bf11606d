// Fuzz target: TwoStar_MEASURE on arbitrary settings and samples, null
// arguments and surfaces of any capacity. Every result must keep the export's
// contract; a broken rule aborts, so the fuzzer keeps the input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "measure_input.h"

namespace {

// Decodes the input bytes into two recordings, settings and flags, makes one TwoStar_MEASURE call
// with them and judges what it wrote. The flags decide which pointers go in as null and whether a
// surface is asked for. The result is first checked on its own by violation, then against the
// flags, and the surface comes last, since its counts are judged only when the call was not
// refused.
[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "measurement contract broken: %s\n", rule);
    std::abort();
}

// Poison left in a field is NaN, which compares unequal to 0 and so fails here.
bool allZero(const MeasureResult &r) {
    return r.dtoSeconds == 0 && r.dfoHertz == 0 && r.coherence == 0 && r.snrDb == 0 && r.dtoSigmaSeconds == 0 &&
           r.dfoSigmaHertz == 0 && r.bandwidthHz == 0 && r.secondPeakRatio == 0;
}

const char *violation(const MeasureResult &r) {
    if (r.status < TWOSTAR_MEASURE_FOUND || r.status > TWOSTAR_MEASURE_INVALID_INPUT) return "status out of range";
    // A refusal has to return here: its zero sigmas would fail the positivity test below.
    if (r.status == TWOSTAR_MEASURE_INVALID_INPUT) return allZero(r) ? nullptr : "invalid input with values";
    for (double v : {r.dtoSeconds, r.dfoHertz, r.coherence, r.snrDb, r.dtoSigmaSeconds, r.dfoSigmaHertz,
                     r.bandwidthHz, r.secondPeakRatio})
        if (!std::isfinite(v)) return "a value not finite";
    if (r.coherence < 0 || r.coherence > 1) return "coherence outside 0..1";
    if (r.secondPeakRatio < 0 || r.secondPeakRatio > 1) return "second peak ratio outside 0..1";
    if (!(r.dtoSigmaSeconds > 0) || !(r.dfoSigmaHertz > 0)) return "a sigma not positive";
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar::fuzz;
    const MeasureInput input = decodeMeasure(data, size);
    // Capacity is 4 cells or 65536; the small one makes windows that need more easy to reach.
    const int side = input.flags & kSmallSurface ? 2 : 256;
    std::vector<float> values(static_cast<std::size_t>(side * side), -1.0f);
    MeasureSurface surface{values.data(), side, side, 0, 0, 0, 0};

    // Poisoned, so that a field left unwritten shows.
    MeasureResult result;
    // Doubles become NaN and status -1, which the range test in violation reports first.
    std::memset(&result, 0xFF, sizeof result);
    TwoStar_MEASURE(input.flags & kNullRecording1 ? nullptr : input.first.data(),
                    input.flags & kNullRecording2 ? nullptr : input.second.data(), input.samples(),
                    input.flags & kNullSettings ? nullptr : &input.settings,
                    input.flags & kNullResult ? nullptr : &result, input.flags & kWithSurface ? &surface : nullptr);
    if (input.flags & kNullResult) return 0;
    if (const char *rule = violation(result)) broken(rule);
    if ((input.flags & (kNullRecording1 | kNullRecording2 | kNullSettings)) &&
        result.status != TWOSTAR_MEASURE_INVALID_INPUT)
        broken("a null argument not refused");
    if ((input.flags & kWithSurface) && result.status != TWOSTAR_MEASURE_INVALID_INPUT) {
        // The call replaces the capacity in lags and bins with the counts used. A count above side
        // means values was left alone and must not be scanned.
        const bool filled = surface.lags <= side && surface.bins <= side;
        const std::size_t used = static_cast<std::size_t>(surface.lags) * static_cast<std::size_t>(surface.bins);
        // This has to come before the scan, as a negative count can turn used into a huge size.
        if (surface.lags < 1 || surface.bins < 1) broken("surface counts below 1");
        // The -1 fill fails v >= 0, so a used cell that was never written is caught; the negated
        // test catches NaN too.
        if (filled && std::any_of(values.begin(), values.begin() + static_cast<long>(used),
                                  [](float v) { return !(v >= 0 && v <= 1.001f); }))
            broken("a surface value outside 0..1");
    }
    return 0;
}
