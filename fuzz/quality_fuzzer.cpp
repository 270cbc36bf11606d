// Fuzz target: TwoStar_ERR on arbitrary records, points and standard
// deviations. Every FixQuality must keep the contract of the export; a broken
// rule aborts, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "support/contract.h"

namespace {

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "quality contract broken: %s\n", rule);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar;
    const fuzz::Input input = fuzz::decode(data, size);
    const fuzz::Records r = input.records;

    // Poisoned, so that a field left unwritten shows.
    FixQuality result;
    std::memset(&result, 0xFF, sizeof result);
    FixQuality *quality = fuzz::unlessNull(input, 7, &result);
    TwoStar_ERR(fuzz::unlessNull(input, 0, &r.sat1), fuzz::unlessNull(input, 1, &r.sat2),
                fuzz::unlessNull(input, 2, &r.station1), fuzz::unlessNull(input, 3, &r.station2),
                fuzz::unlessNull(input, 4, &r.refSite), r.dtoTarget, r.dfoTarget, r.dtoRef, r.dfoRef,
                r.fUpTarget, r.fDownTarget, r.fUpRef, r.fDownRef, fuzz::unlessNull(input, 5, &r.point),
                fuzz::unlessNull(input, 6, &r.sigmas), quality);
    if (!quality) return 0;

    if (const char *rule = testing::qualityViolation(result)) broken(rule);
    const bool invalid = input.nullArgument < 7 || testing::invalidQualityInput(r.point, r.sigmas);
    if (invalid && result.status != TWOSTAR_QUALITY_INVALID_INPUT) broken("invalid input not refused");
    return 0;
}
