// Fuzz target: TwoStar_CHECK on arbitrary records (the point as the
// emitter) with any capacity, and TwoStar_EXPLAIN of every finding into a
// buffer of any size. The findings must keep the header's contract, nothing
// may be written past the capacity, and a number that is not finite must be
// found. A broken rule aborts, so the fuzzer keeps the input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check/codes.h"
#include "fuzz_input.h"

namespace {

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "check contract broken: %s\n", rule);
    std::abort();
}

// The pointer arguments, as null-argument values.
enum Argument : std::uint8_t { kMeasurement, kEmitter, kFindings, kCount };

// The capacities tried: a few below 0, each up to every code, a few more.
constexpr int kLowestCapacity = -3, kCapacities = TWOSTAR_CHECK_MAX_FINDINGS + 8;

bool anyNotFinite(const Measurement &m) {
    double fields[sizeof m / sizeof(double)];
    static_assert(sizeof fields == sizeof m, "a measurement of doubles only");
    std::memcpy(fields, &m, sizeof m);
    for (double x : fields)
        if (!std::isfinite(x)) return true;
    return false;
}

const char *findingViolation(const CheckFinding &f, int previousCode) {
    const twostar::CodeEntry *entry = twostar::entryOf(f.code);
    if (!entry) return "a finding with an unknown code";
    if (f.code <= previousCode) return "findings out of the order of their codes, or a code twice";
    if (f.severity != entry->severity) return "a severity other than its code's";
    if (std::isnan(f.value) || std::isnan(f.limit)) return "a value or limit that is NaN";
    if (f.fitsAs % 3 != 0 || f.fitsAs < -9 || f.fitsAs > 9) return "a fitsAs no check tries";
    return nullptr;
}

// The sentence whole, and cut to a buffer of size characters.
void explainBoth(const CheckFinding &f, int size) {
    char whole[1024], cut[1024];
    const int length = TwoStar_EXPLAIN(&f, whole, sizeof whole);
    if (length < 1 || length >= static_cast<int>(sizeof whole) ||
        std::strlen(whole) != static_cast<std::size_t>(length))
        broken("a sentence whose length is not the one returned");
    if (std::strpbrk(whole, "{}|")) broken("a sentence with a field left unfilled");
    std::memset(cut, '#', sizeof cut);
    if (TwoStar_EXPLAIN(&f, cut, size) != length) broken("a length that depends on the buffer");
    const int kept = size < 1 ? 0 : std::min(size - 1, length);
    if (size >= 1 && (std::strncmp(cut, whole, kept) != 0 || cut[kept] != '\0'))
        broken("a cut sentence that is not the start of the whole");
    if (cut[size < 1 ? 0 : kept + 1] != '#') broken("a sentence written past its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar;
    const fuzz::Input input = fuzz::decode(data, size);
    const Measurement measurement = fuzz::measurementOf(input.records);
    const int capacity = kLowestCapacity + input.choice % kCapacities;

    CheckFinding poisoned;
    std::memset(&poisoned, 0xFF, sizeof poisoned);
    CheckFinding findings[kCapacities];
    for (CheckFinding &f : findings) f = poisoned;
    int count = -1;
    const Measurement *given = fuzz::unlessNull(input, kMeasurement, &measurement);
    CheckFinding *out = fuzz::unlessNull(input, kFindings, findings);
    int *counted = fuzz::unlessNull(input, kCount, &count);
    TwoStar_CHECK(given, fuzz::unlessNull(input, kEmitter, &input.records.point), out, capacity, counted);

    if (counted && !(0 <= count && count <= TWOSTAR_CHECK_MAX_FINDINGS)) broken("a count out of range");
    const int written = out && counted ? std::min(std::max(capacity, 0), count) : 0;
    for (int i = written; i < kCapacities; ++i)
        if (out && counted && std::memcmp(&findings[i], &poisoned, sizeof poisoned) != 0)
            broken("a finding written past the capacity or the count");
    if (!given && counted && (count != 1 || (written == 1 && findings[0].code != TWOSTAR_CHECK_NULL_MEASUREMENT)))
        broken("a null measurement without its one finding");
    if (given && counted && anyNotFinite(measurement) && count == 0) broken("a number not finite and no finding");

    int previous = 0;
    for (int i = 0; i < written; ++i) {
        if (const char *rule = findingViolation(findings[i], previous)) broken(rule);
        previous = findings[i].code;
        // The null-argument byte doubles as the size of the sentence's buffer.
        explainBoth(findings[i], input.nullArgument);
    }
    return 0;
}
