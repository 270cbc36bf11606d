// Fuzz target: TwoStar_CALIBRATE on arbitrary setups and references, then
// TwoStar_CALIBRATED and TwoStar_ERRC with what it gave. Every result must
// keep its contract; a broken rule aborts, so the fuzzer keeps the input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "support/calibration_contract.h"
#include "support/contract.h"

namespace {

using namespace twostar;

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "calibration contract broken: %s\n", rule);
    std::abort();
}

// Adds field by field through arrays of doubles, so ReferenceEmitter must hold nothing but
// doubles. Two finite fields can still overflow to infinity in the sum.
ReferenceEmitter plus(const ReferenceEmitter &a, const ReferenceEmitter &b) {
    double x[sizeof a / sizeof(double)], y[sizeof b / sizeof(double)];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    for (std::size_t i = 0; i < std::size(x); ++i) x[i] += y[i];
    ReferenceEmitter sum;
    std::memcpy(&sum, x, sizeof sum);
    return sum;
}

// Works for records made of doubles only; a NaN or an infinity in one field is enough to fail.
template <class Record>
bool allFinite(const Record &r) {
    double x[sizeof r / sizeof(double)];
    std::memcpy(x, &r, sizeof r);
    for (double v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::CalibrationInput input = fuzz::decodeCalibration(data, size);
    // Between 0 and kMaxReferences, so the library never reads past the array: a choice of 0x02
    // gives 3, 0x06 gives 0.
    const int count = input.choice & fuzz::kCalibrationInvalidCount
                          ? 0
                          : (input.choice & fuzz::kCalibrationCountBits) + 1;
    // Starts at 1 and leaves the first reference alone, so each offset is taken from the first one
    // and offsets do not accumulate.
    for (std::size_t i = 1; i < fuzz::kMaxReferences; ++i)
        if (input.modes[i] & fuzz::kCalibrationRelative) input.references[i] = plus(input.references[0], input.references[i]);

    // Bytes of 0xFF read as NaN in a double, so a field the call leaves unwritten breaks the
    // checks below.
    Calibration result;
    std::memset(&result, 0xFF, sizeof result);
    MeasurementFit fits[fuzz::kMaxReferences];
    std::memset(fits, 0xFF, sizeof fits);
    Calibration *calibration = fuzz::unlessNull(input, fuzz::kCalibrationResult, &result);
    TwoStar_CALIBRATE(fuzz::unlessNull(input, fuzz::kCalibrationSetup, &input.setup),
                      fuzz::unlessNull(input, fuzz::kCalibrationReferences, input.references.data()), count,
                      calibration, fuzz::unlessNull(input, fuzz::kCalibrationFits, fits));
    // With a null result argument the local result still holds its poison, and there is nothing to
    // check.
    if (!calibration) return 0;
    if (const char *rule = testing::calibrationViolation(result, count)) broken(rule);
    // Only the references passed count here, and after the sums above, so an overflowed one is
    // expected to be refused.
    bool finite = allFinite(input.setup);
    for (int i = 0; i < count; ++i) finite = finite && allFinite(input.references[static_cast<std::size_t>(i)]);
    const bool nullInput = input.nullArgument == fuzz::kCalibrationSetup ||
                           input.nullArgument == fuzz::kCalibrationReferences;
    // One way only: other inputs may be refused as well.
    if ((count == 0 || nullInput || !finite) && result.status != TWOSTAR_CALIBRATION_INVALID_INPUT)
        broken("invalid input not refused");
    // Refused input is included: the first count fits must be overwritten even then. With null
    // fits the array keeps its poison.
    if (input.nullArgument != fuzz::kCalibrationFits)
        for (int i = 0; i < count; ++i)
            if (testing::anyNaN({fits[i].tdoaResidual, fits[i].fdoaResidual, fits[i].tdoaNormalised,
                                 fits[i].fdoaNormalised}))
                broken("a fit that is not a number");

    // Reached after a refused calibration too, so both calls also meet unusable results.
    Measurement calibrated;
    TwoStar_CALIBRATED(&input.target, &result, &calibrated);
    // The prior points to result, which has to stay alive and unchanged until TwoStar_ERRC
    // returns.
    const FixPrior prior = {&result, input.assumedHeight, input.heightSigma};
    ConsiderQuality quality;
    std::memset(&quality, 0xFF, sizeof quality);
    TwoStar_ERRC(&input.target, &prior, &input.target.refSite, &quality);
    if (const char *rule = testing::qualityViolation(quality.quality)) broken(rule);
    if (const char *rule = testing::considerViolation(quality)) broken(rule);
    // A usable calibration may still end in an invalid quality, because the target and the height
    // are arbitrary too.
    if (!testing::usableStatus(result.status) && quality.quality.status != TWOSTAR_QUALITY_INVALID_INPUT)
        broken("an unusable calibration not refused");
    return 0;
}
