// Fuzz target: the two-line element parser, and the propagator on whatever it
// accepts. The input is the two lines separated by the first newline. A
// refused set must name its line, field and reason; an accepted one must
// initialise and propagate to finite states or to one of the model's codes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orbits/sgp4.h"

namespace {

using namespace twostar::orbits;

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "element set contract broken: %s\n", rule);
    std::abort();
}

bool finite(const TemeState &s) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(s.positionKm[i]) || !std::isfinite(s.velocityKmPerS[i])) return false;
    return true;
}

void checkPropagation(const TwoLineElements &elements) {
    const Sgp4Init init = initSgp4(elements);
    if (init.error != Sgp4Error::None) return;
    // Epoch, a day either side, and a month on: the resonance integrator's many steps.
    for (double minutes : {0.0, 1440.0, -1440.0, 43200.0}) {
        TemeState state{};
        const Sgp4Error error = propagate(init.model, minutes, state);
        if (static_cast<int>(error) < 0 || static_cast<int>(error) > 6) broken("a code the model does not have");
        if ((error == Sgp4Error::None || error == Sgp4Error::Decayed) && !finite(state))
            broken("a state without an error is not finite");
    }
}

// The line with its last column made the checksum of the others, so that a
// mutation behind a wrong checksum still reaches the fields and the model.
std::string restamped(std::string_view line) {
    std::string s(line);
    if (s.size() < 69) return s;
    int sum = 0;
    for (char c : s.substr(0, 68)) sum += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
    s[68] = static_cast<char>('0' + sum % 10);
    return s;
}

void check(std::string_view line1, std::string_view line2) {
    const TleParse parse = parseTle(line1, line2);
    if (parse.error == TleError::None) {
        if (parse.line != 0 || !parse.message.empty()) broken("an accepted set carries a fault");
        checkPropagation(parse.elements);
        return;
    }
    if (parse.line != 1 && parse.line != 2) broken("a refused set names no line");
    if (parse.field.empty() || parse.message.find(parse.field) == std::string::npos) broken("no field named");
    if (parse.error == TleError::Checksum) check(restamped(line1), restamped(line2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string_view line1 = text.substr(0, newline);
    const std::string_view line2 = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    check(line1, line2);
    return 0;
}
