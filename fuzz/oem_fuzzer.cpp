// Fuzz target: the orbit ephemeris message reader and its interpolation. The
// input is the message. A refused message must name its fault with the line
// it gives; an accepted one must hold segments whose epochs rise, each with
// the states its interpolation takes, and give finite states inside them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orbits/oem.h"

namespace {

using namespace twostar::orbits;

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "ephemeris message contract broken: %s\n", rule);
    std::abort();
}

bool finite(const CartesianState &s) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(s.position[i]) || !std::isfinite(s.velocity[i])) return false;
    return true;
}

void checkSegment(const Oem &oem, const OemSegment &segment) {
    if (segment.states.size() != segment.epochs.size() ||
        segment.states.size() < static_cast<std::size_t>(segment.interpolationDegree) + 1)
        broken("a segment short of its interpolation's states");
    for (std::size_t i = 1; i < segment.epochs.size(); ++i)
        if (secondsBetween(segment.epochs[i], segment.epochs[i - 1]) <= 0) broken("epochs not rising");
    // Instants at, between and beyond the states, read as UTC.
    const double first = secondsBetween(segment.epochs.front(), {});
    const double last = secondsBetween(segment.epochs.back(), {});
    for (double at : {first, (first + last) / 2, last, first - 1, last + 1}) {
        const OemState state = earthFixedStateAt(oem, at, {});
        if (state.problem.error != OemError::None && state.problem.error != OemError::OutsideSpan)
            broken("an accepted message refused at an instant");
        if (state.problem.error == OemError::None && !finite(state.earthFixed)) broken("a state not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Oem oem = parseOem(text);
    if (oem.problem.error == OemError::None) {
        if (oem.segments.empty()) broken("an accepted message without segments");
        for (const OemSegment &segment : oem.segments) checkSegment(oem, segment);
        return 0;
    }
    if (!oem.segments.empty()) broken("a refused message keeps segments");
    if (oem.problem.line < 0 || oem.problem.message.empty()) broken("a fault without its message");
    const std::string prefix = "line " + std::to_string(oem.problem.line) + ": ";
    if (oem.problem.line > 0 && !oem.problem.message.starts_with(prefix)) broken("the message names another line");
    return 0;
}
