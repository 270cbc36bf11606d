// Orbit ephemeris messages in their key = value text form (CCSDS OEM, KVN):
// reading, and the state at an instant by Lagrange interpolation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orbits/frames.h"
#include "orbits/time_scales.h"

namespace twostar::orbits {

enum class OemError {
    None,
    Syntax,          // a line that is no keyword, state or comment, or a value that does not read
    MissingKeyword,  // a keyword the header or a segment's metadata must give
    Unsorted,        // a state's epoch not after the one before it
    Unsupported,     // a frame, centre, time system or interpolation this reader does not know
    TooFewStates,    // fewer states in a segment than its interpolation takes
    OutsideSpan,     // an instant outside every segment's span
};

enum class OemFrame { Itrf, Gcrf, Eme2000 };
enum class OemTimeSystem { Utc, Tai, Tt, Gps };

inline constexpr int kDefaultInterpolationDegree = 8;

// One metadata block with its states, epochs in its own time system.
struct OemSegment {
    int metaLine = 0;  // the line of its META_START, from 1
    OemFrame frame = OemFrame::Itrf;
    OemTimeSystem timeSystem = OemTimeSystem::Utc;
    int interpolationDegree = kDefaultInterpolationDegree;
    DayAndSecond spanStart, spanStop;  // USEABLE_START/STOP_TIME where given, else START/STOP_TIME
    std::vector<DayAndSecond> epochs;  // rising
    std::vector<CartesianState> states;  // metres, metres per second
};

struct OemProblem {
    OemError error = OemError::None;
    int line = 0;  // from 1; 0 where no one line is at fault
    std::string message;  // what is wrong, with the line: "line 7: ..."
};

struct Oem {
    std::vector<OemSegment> segments;
    OemProblem problem;  // segments is empty unless its error is None
};

Oem parseOem(std::string_view text);

struct OemState {
    CartesianState earthFixed;
    OemProblem problem;
};

// The Earth-fixed state at an instant of seconds since 1970-01-01 UTC, from
// the first segment whose span holds it.
OemState earthFixedStateAt(const Oem &oem, double unixSeconds, const EarthOrientation &orientation);

}  // namespace twostar::orbits
