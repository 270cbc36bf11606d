// The scenario file format: reading with field-by-field messages, and writing.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "json_fields.h"
#include "scenario.h"

namespace twostar::cli {

// The longitudes a site may be written with: west as negative or as past 180.
inline constexpr double kLowestLongitudeDegrees = -180, kHighestLongitudeDegrees = 360;

enum class MeasurementsAre { required, optional };

// The scenario in document, or nothing when problems.errors got a message.
// path names the document in messages when it is part of a larger one;
// ephemeris files are found from folder (empty: the working folder).
// Satellites given as "tle" or "ephemerisFile" take their states at the
// scenario's "epochUtc".
std::optional<Scenario> readScenario(const Json &document, MeasurementsAre need, Problems &problems,
                                     const std::string &path = "", const std::filesystem::path &folder = {});

// A scenario's id: a string or an integer; nothing for any other value.
std::optional<ScenarioId> scenarioIdOf(const Json &id);

// The shortest text that reads back as the value: "90", "14250.5", "inf".
std::string shortestText(double value);

// A point's fields: lonDegrees, latDegrees, heightMeters. The latitude's
// range is TwoStar_CHECK's, checked with the whole scenario (plausibility.h).
GeoPoint readSite(ObjectFields fields);

// A grid's fields; the steps default to the standard grid's.
FixGrid readGrid(ObjectFields fields);

Json toJson(const Scenario &scenario);
Json toJson(const GeoPoint &point);
Json toJson(const FixGrid &grid);
Json toJson(const ScenarioId &id);

}  // namespace twostar::cli
