/*
 * Turns the ways a satellite's orbit can be given into Earth-fixed states, and instants of UTC
 * into seconds and back. A scenario's fields become a SatelliteOrbit holding either two element
 * lines or the path of an ephemeris, whose contents the caller reads and passes on. orbitStates
 * then hands the orbit to the library for all instants at once and leaves one status per instant,
 * which orbitStatusText puts into words. Errors in fields are reported through ObjectFields, an
 * unreadable file by an exception.
 */
#include "orbit_input.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "failures.h"
#include "orbits/oem.h"
#include "orbits/time_scales.h"
#include "orbits/tle.h"

namespace twostar::cli {

std::optional<double> unixSecondsOfUtc(std::string_view text) {
    const auto instant = orbits::parseCalendarInstant(text);
    if (!instant) return std::nullopt;
    // Days since 1970 times the length of a day, plus the second of the day: 1970-01-02T00:00:30
    // gives 86400 + 30 = 86430.
    return static_cast<double>(instant->day) * orbits::kSecondsPerDay + instant->second;
}

std::string utcText(double unixSeconds) {
    // Rounded to the millisecond before the split, so that a carry reaches the date: 86399.9996
    // becomes 86400 and prints as 1970-01-02T00:00:00Z, not as a 60th second.
    const orbits::DayAndSecond instant = orbits::dayAndSecondOf(std::round(unixSeconds * 1000) / 1000);
    const auto [year, month, day] = orbits::civilDateOf(instant.day);
    const long long milliseconds = std::llround(instant.second * 1000);
    const long long second = milliseconds / 1000;
    char text[40];
    // Second 45296 of the day gives 45296 / 3600 = 12, 754 % 60 = 34 and 45296 % 60 = 56, so
    // 12:34:56.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lld", year, month, day, second / 3600,
                  second / 60 % 60, second % 60);
    std::string out = text;
    if (milliseconds % 1000 != 0) {
        std::snprintf(text, sizeof text, ".%03lld", milliseconds % 1000);
        out += text;
    }
    return out + "Z";
}

std::optional<SatelliteOrbit> readSatelliteOrbit(ObjectFields &fields, const std::filesystem::path &folder) {
    const Json *tle = fields.optionalValue("tle");
    const std::optional<std::string> file = fields.optionalText("ephemerisFile");
    if (!tle && !file) return std::nullopt;
    SatelliteOrbit orbit;
    if (tle && file) fields.error("field " + quoted(fields.path()) + " gives both \"tle\" and \"ephemerisFile\"; keep one");
    if (tle) {
        // The else matters if error() returns: get<std::string>() must not run on a value of
        // another type.
        if (!tle->is_array() || tle->size() != 2 || !(*tle)[0].is_string() || !(*tle)[1].is_string())
            fields.error("field " + quoted(fields.fieldName("tle")) + " must be an array of the two lines, as strings");
        else
            orbit.tle = {(*tle)[0].get<std::string>(), (*tle)[1].get<std::string>()};
    }
    if (file) {
        orbit.ephemerisFile = *file;
        // An absolute file name replaces the folder, as operator/ does for paths. The ".." parts
        // are resolved in the text alone, so "data" with "../eph/a.oem" gives "eph/a.oem".
        orbit.ephemerisPath = (folder / *file).lexically_normal();
    }
    return orbit;
}

EarthOrientation readEarthOrientation(ObjectFields fields) {
    const EarthOrientation e = {fields.optionalNumber("dut1Seconds").value_or(0),
                                fields.optionalNumber("xpArcseconds").value_or(0),
                                fields.optionalNumber("ypArcseconds").value_or(0)};
    for (const auto &[key, value] : {std::pair{"dut1Seconds", e.dut1}, std::pair{"xpArcseconds", e.xp},
                                     std::pair{"ypArcseconds", e.yp}})
        if (!(std::abs(value) < 1)) fields.error("field " + quoted(fields.fieldName(key)) + " must lie within -1 .. 1");
    fields.rejectUnknown();
    return e;
}

OrbitStates orbitStates(const SatelliteOrbit &orbit, const std::string &ephemerisText,
                        const std::vector<double> &unixSeconds, const EarthOrientation &orientation) {
    OrbitStates out;
    // The library writes one state per instant through the bare pointer, so the vector must have
    // its full size before the call.
    out.states.resize(unixSeconds.size());
    const int count = static_cast<int>(unixSeconds.size());
    if (orbit.tle) {
        const auto &[line1, line2] = *orbit.tle;
        TwoStar_TLE(line1.c_str(), line2.c_str(), unixSeconds.data(), count, &orientation, out.states.data());
        // The states carry only status codes, so the lines are parsed once more for the parser's
        // own message. The ephemeris branch does the same.
        if (const orbits::TleParse parse = orbits::parseTle(line1, line2); parse.error != orbits::TleError::None)
            out.problem = parse.message;
    } else {
        TwoStar_OEM(ephemerisText.c_str(), unixSeconds.data(), count, &orientation, out.states.data());
        if (const orbits::Oem oem = orbits::parseOem(ephemerisText); oem.problem.error != orbits::OemError::None)
            out.problem = oem.problem.message;
    }
    return out;
}

std::string orbitStatusText(const OrbitState &state) {
    switch (state.status) {
        case TWOSTAR_ORBIT_OK: return "ok";
        case TWOSTAR_ORBIT_BEFORE_1957: return "the instant lies before 1957";
        case TWOSTAR_ORBIT_FAR_FROM_EPOCH:
            return "the instant lies more than 30 days from the elements' epoch: take elements of nearer date";
        case TWOSTAR_ORBIT_DECAYED: return "SGP4 has the satellite decayed (below the Earth's surface) by the instant";
        case TWOSTAR_ORBIT_OUTSIDE_SPAN: return "the instant lies outside the span of the ephemeris";
        case TWOSTAR_ORBIT_INVALID_INPUT: return "the instant or the Earth orientation is not valid";
    }
    // Every status without a case above is worded as a refusal by SGP4, so a new status with
    // another cause needs its own case.
    return std::string("SGP4 refuses the elements (") + TwoStar_NAME(TWOSTAR_STATUS_ORBIT, state.status) + ")";
}

std::string readEphemeris(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoFailure(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace twostar::cli
