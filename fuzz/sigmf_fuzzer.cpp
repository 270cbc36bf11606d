// Fuzz target: the SigMF metadata reader on arbitrary text. It either throws
// BadInput or gives metadata that keeps its invariants and reads back the
// same from the text it writes. A broken rule aborts, so the fuzzer keeps
// the input.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "failures.h"
#include "sigmf.h"

namespace {

using namespace twostar::cli;

// Parses the text once, checks the metadata on its own terms, then writes it out, parses that and
// compares the two. Instants are compared within a tolerance, the other compared fields exactly.
// checkInvariants has to run before checkReadsBack: a NaN is unequal to itself and would otherwise
// be reported as a reading fault.
[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "SigMF metadata contract broken: %s\n", rule);
    std::abort();
}

constexpr double kTimeTolerance = 2e-9;  // seconds: the text keeps nanoseconds

// Two absent instants are the same; one absent and one present are not.
bool sameInstant(const std::optional<UtcInstant> &a, const std::optional<UtcInstant> &b) {
    if (a.has_value() != b.has_value()) return false;
    // Testing a alone is enough, because the line above left both present or both absent.
    return !a || std::abs(secondsBetween(*a, *b)) <= kTimeTolerance;
}

void checkInvariants(const SigmfMeta &m) {
    // The finite test is needed because infinity passes the comparison with 0.
    if (!(std::isfinite(m.sampleRateHertz) && m.sampleRateHertz > 0)) broken("a sample rate that is not positive");
    if (m.centreHertz && !std::isfinite(*m.centreHertz)) broken("a centre frequency that is not finite");
    if (m.start && !(m.start->fraction >= 0 && m.start->fraction < 1)) broken("a fraction of a second outside [0, 1)");
    for (const SigmfAnnotation &a : m.annotations)
        if (!(a.lowerHertz < a.upperHertz)) broken("an annotation whose band is empty");
}

void checkReadsBack(const SigmfMeta &m) {
    SigmfMeta again;
    try {
        again = parseSigmfMeta(sigmfMetaText(m), "written");
    } catch (const BadInput &) {
        // Here a refusal is a failure, unlike in the entry point, since the text came from
        // metadata already accepted.
        broken("the written metadata is refused");
    }
    // Exact comparison of the frequencies requires the text to carry enough digits to restore each
    // double. Comparing the annotation counts here keeps the index in the loop below within both
    // lists.
    if (again.datatype != m.datatype || again.sampleRateHertz != m.sampleRateHertz ||
        again.centreHertz != m.centreHertz || !sameInstant(again.start, m.start) ||
        again.annotations.size() != m.annotations.size())
        broken("the written metadata reads back otherwise");
    for (std::size_t i = 0; i < m.annotations.size(); ++i)
        if (again.annotations[i].label != m.annotations[i].label ||
            again.annotations[i].lowerHertz != m.annotations[i].lowerHertz ||
            again.annotations[i].upperHertz != m.annotations[i].upperHertz)
            broken("an annotation reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    SigmfMeta meta;
    try {
        meta = parseSigmfMeta(text, "input");
    } catch (const BadInput &) {
        // Only BadInput counts as a proper refusal; an exception of another type is not caught and
        // escapes.
        return 0;
    }
    checkInvariants(meta);
    checkReadsBack(meta);
    return 0;
}
