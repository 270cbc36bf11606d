// The C exports of the orbits: TwoStar_TLE and TwoStar_OEM.
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "orbits/frames.h"
#include "orbits/oem.h"
#include "orbits/sgp4.h"
#include "orbits/tle.h"
#include "twostar.h"

namespace twostar::orbits {

namespace {

constexpr double kRadiansPerArcsecond = 3.14159265358979323846 / (180.0 * 3600.0);
constexpr double kLargestDut1Seconds = 1;       // UTC is kept within 0.9 s of UT1
constexpr double kLargestPolarMotionArcsec = 1;  // the pole wanders within some 0.5"
constexpr double kFirstUnixSeconds = -410227200;  // 1957-01-01 00:00 UTC
constexpr double kMostSecondsFromEpoch = 30 * 86400.0;
constexpr double kSecondsPerMinute = 60, kMetresPerKilometre = 1000;

// Converts the caller's record to the radians that frames.h works in; dut1 stays in seconds. A
// null pointer means zero corrections, while nullopt means values out of range. For example, an xp
// of 0.5" becomes about 2.42e-6 rad.
std::optional<EarthOrientation> orientationOf(const ::EarthOrientation *given) {
    if (!given) return EarthOrientation{};
    const bool valid = std::abs(given->dut1) < kLargestDut1Seconds && std::abs(given->xp) < kLargestPolarMotionArcsec &&
                       std::abs(given->yp) < kLargestPolarMotionArcsec;  // NaN fails too
    if (!valid) return std::nullopt;
    return EarthOrientation{given->dut1, given->xp * kRadiansPerArcsecond, given->yp * kRadiansPerArcsecond};
}

SatState satStateOf(const CartesianState &s) {
    return {s.position[0], s.position[1], s.position[2], s.velocity[0], s.velocity[1], s.velocity[2]};
}

void fill(std::span<OrbitState> states, int status, int line) {
    for (OrbitState &s : states) s = {{}, status, line};
}

// Leading and trailing blanks and line ends are no part of a line of elements.
std::string_view lineOf(const char *text) {
    std::string_view line(text);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// Several parse errors share TWOSTAR_ORBIT_FIELD, so the caller tells them apart no further than
// by the line number stored beside the status.
int statusOf(TleError error) {
    switch (error) {
        case TleError::None: return TWOSTAR_ORBIT_OK;
        case TleError::LineLength: return TWOSTAR_ORBIT_LINE_LENGTH;
        case TleError::Checksum: return TWOSTAR_ORBIT_CHECKSUM;
        case TleError::Field:
        case TleError::Exponent:
        case TleError::LineNumber:
        case TleError::CatalogMismatch: break;
    }
    return TWOSTAR_ORBIT_FIELD;
}

int statusOf(Sgp4Error error) {
    switch (error) {
        case Sgp4Error::None: return TWOSTAR_ORBIT_OK;
        case Sgp4Error::Eccentricity: return TWOSTAR_ORBIT_ECCENTRICITY;
        case Sgp4Error::MeanMotion: return TWOSTAR_ORBIT_MEAN_MOTION;
        case Sgp4Error::PerturbedEccentricity: return TWOSTAR_ORBIT_PERTURBED_ECCENTRICITY;
        case Sgp4Error::SemiLatusRectum: return TWOSTAR_ORBIT_SEMI_LATUS_RECTUM;
        case Sgp4Error::Suborbital: return TWOSTAR_ORBIT_SUBORBITAL;
        case Sgp4Error::Decayed: return TWOSTAR_ORBIT_DECAYED;
        case Sgp4Error::TimeOutOfRange: break;  // refused sooner, at 30 days from the epoch
    }
    return TWOSTAR_ORBIT_FAR_FROM_EPOCH;
}

int statusOf(OemError error) {
    switch (error) {
        case OemError::None: return TWOSTAR_ORBIT_OK;
        case OemError::Syntax: return TWOSTAR_ORBIT_EPHEMERIS_SYNTAX;
        case OemError::MissingKeyword: return TWOSTAR_ORBIT_MISSING_KEYWORD;
        case OemError::Unsorted: return TWOSTAR_ORBIT_UNSORTED;
        case OemError::Unsupported: return TWOSTAR_ORBIT_UNSUPPORTED;
        case OemError::TooFewStates: return TWOSTAR_ORBIT_TOO_FEW_STATES;
        case OemError::OutsideSpan: break;
    }
    return TWOSTAR_ORBIT_OUTSIDE_SPAN;
}

// One record for one instant. Failures leave the state zeroed, except Decayed, which carries both
// its state and its status.
OrbitState tleStateAt(const TwoLineElements &elements, const Sgp4Model &model, double unixSeconds,
                      const EarthOrientation &orientation) {
    // Has to come first: NaN compares false with everything, so it would slip through both range
    // tests below.
    if (!std::isfinite(unixSeconds)) return {{}, TWOSTAR_ORBIT_INVALID_INPUT, 0};
    if (unixSeconds < kFirstUnixSeconds) return {{}, TWOSTAR_ORBIT_BEFORE_1957, 0};
    const double sinceEpoch = unixSeconds - elements.epochUnixSeconds;
    // The limit holds on both sides of the epoch and includes its ends: 2592000 s, or 43200
    // minutes as propagate takes them.
    if (std::abs(sinceEpoch) > kMostSecondsFromEpoch) return {{}, TWOSTAR_ORBIT_FAR_FROM_EPOCH, 0};
    TemeState teme{};
    const Sgp4Error error = propagate(model, sinceEpoch / kSecondsPerMinute, teme);
    if (error != Sgp4Error::None && error != Sgp4Error::Decayed) return {{}, statusOf(error), 0};
    CartesianState state;
    for (int axis = 0; axis < 3; ++axis) {
        state.position[axis] = teme.positionKm[axis] * kMetresPerKilometre;
        state.velocity[axis] = teme.velocityKmPerS[axis] * kMetresPerKilometre;
    }
    return {satStateOf(earthFixedOfTeme(state, unixSeconds, orientation)), statusOf(error), 0};
}

// The orientation and the pointers every call needs; false when the records
// have their status.
bool validCall(const void *input, const double *utcSeconds, int count, OrbitState *states,
               const ::EarthOrientation *orientation) {
    // Without a destination or with a negative count there is nowhere to put a status, so the call
    // ends with nothing written.
    if (count < 0 || !states) return false;
    // A count of 0 may come with a null utcSeconds, since no instant is read. The optional from
    // orientationOf counts as true when the values were accepted.
    const bool valid = input && (count == 0 || utcSeconds) && orientationOf(orientation);
    if (!valid) fill({states, static_cast<std::size_t>(count)}, TWOSTAR_ORBIT_INVALID_INPUT, 0);
    return valid;
}

}  // namespace

}  // namespace twostar::orbits

using namespace twostar;
using namespace twostar::orbits;

// The elements are parsed and the model initialised once, then shared by all instants. A failure
// in either gives every record the same status, while later failures belong to single records.
extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_TLE(const char *line1, const char *line2, const double *utcSeconds,
                                                     int count, const ::EarthOrientation *orientation,
                                                     OrbitState *states) {
    try {
        // Folds two pointers into the one input validCall tests: the argument is null if either
        // line is.
        if (!validCall(line2 ? line1 : nullptr, utcSeconds, count, states, orientation)) return;
        const std::span<OrbitState> out(states, static_cast<std::size_t>(count));
        const TleParse parsed = parseTle(lineOf(line1), lineOf(line2));
        if (parsed.error != TleError::None) return fill(out, statusOf(parsed.error), parsed.line);
        const Sgp4Init init = initSgp4(parsed.elements);
        // Decayed doesn't end the call here; tleStateAt gives each instant its own status.
        if (init.error != Sgp4Error::None && init.error != Sgp4Error::Decayed) return fill(out, statusOf(init.error), 0);
        // Can be dereferenced because validCall has already refused an orientation that yields
        // nullopt.
        const orbits::EarthOrientation eop = *orientationOf(orientation);
        for (int i = 0; i < count; ++i) states[i] = tleStateAt(parsed.elements, init.model, utcSeconds[i], eop);
    } catch (...) {  // memory: no exception crosses into C
        // Overwrites the whole array, including records already computed, so a caller never sees a
        // mix of results and untouched memory.
        if (states && count > 0) fill({states, static_cast<std::size_t>(count)}, TWOSTAR_ORBIT_INVALID_INPUT, 0);
    }
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_OEM(const char *text, const double *utcSeconds, int count,
                                                     const ::EarthOrientation *orientation, OrbitState *states) {
    try {
        if (!validCall(text, utcSeconds, count, states, orientation)) return;
        // A parse problem isn't tested here: earthFixedStateAt hands it back for each finite
        // instant, so those records carry its status and line. The text is read up to its
        // terminating zero.
        const Oem oem = parseOem(text);
        const orbits::EarthOrientation eop = *orientationOf(orientation);
        for (int i = 0; i < count; ++i) {
            // Checked before the lookup, so a non-finite instant is reported as invalid input even
            // when the message itself failed to parse.
            if (!std::isfinite(utcSeconds[i])) {
                states[i] = {{}, TWOSTAR_ORBIT_INVALID_INPUT, 0};
                continue;
            }
            const OemState at = earthFixedStateAt(oem, utcSeconds[i], eop);
            states[i] = {satStateOf(at.earthFixed), statusOf(at.problem.error), at.problem.line};
        }
    } catch (...) {
        if (states && count > 0) fill({states, static_cast<std::size_t>(count)}, TWOSTAR_ORBIT_INVALID_INPUT, 0);
    }
}
