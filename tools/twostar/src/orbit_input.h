// Satellites given by their orbit, two-line elements or an ephemeris file,
// and turned into the Earth-fixed states of the scenario's epoch by the
// library (TwoStar_TLE, TwoStar_OEM).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_fields.h"
#include "twostar.h"

namespace twostar::cli {

struct SatelliteOrbit {
    std::optional<std::array<std::string, 2>> tle;  // the two lines
    std::string ephemerisFile;                      // as the scenario names it
    std::filesystem::path ephemerisPath;            // where it was read from
};

// "2026-12-24T12:00:00Z" (the Z optional, a fraction of seconds allowed, or
// the day of the year: 2026-358T12:00:00) as seconds since 1970-01-01 UTC.
std::optional<double> unixSecondsOfUtc(std::string_view text);

// The same instant written back: "2026-12-24T12:00:00Z", with milliseconds
// where it has a fraction.
std::string utcText(double unixSeconds);

// A satellite's "tle" ([line 1, line 2]) or "ephemerisFile" (relative to
// folder), whichever fields holds; nothing when it holds neither.
std::optional<SatelliteOrbit> readSatelliteOrbit(ObjectFields &fields, const std::filesystem::path &folder);

// {dut1Seconds, xpArcseconds, ypArcseconds}, each optional (0).
EarthOrientation readEarthOrientation(ObjectFields fields);

struct OrbitStates {
    std::vector<OrbitState> states;  // one per instant
    std::string problem;             // a fault of the orbit itself, in words; empty without one
};

// The states at each instant; text the ephemeris's contents where the orbit
// is a file (read by the caller, so that one file serves many instants).
OrbitStates orbitStates(const SatelliteOrbit &orbit, const std::string &ephemerisText,
                        const std::vector<double> &unixSeconds, const EarthOrientation &orientation);

// A status of TwoStar_TLE or TwoStar_OEM at one instant, in words.
std::string orbitStatusText(const OrbitState &state);

// Reads the ephemeris file whole; throws IoFailure.
std::string readEphemeris(const std::filesystem::path &path);

}  // namespace twostar::cli
