// The scenario file format: reading with field-by-field messages, and writing.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "json_fields.h"
#include "scenario.h"

namespace twostar::cli {

// Carriers below this are plainly not in hertz, which the fix needs.
inline constexpr double kLowestPlausibleCarrierHertz = 1e6;

enum class MeasurementsAre { required, optional };

// The scenario in document, or nothing when problems.errors got a message.
// path names the document in messages when it is part of a larger one.
std::optional<Scenario> readScenario(const Json &document, MeasurementsAre need, Problems &problems,
                                     const std::string &path = "");

// A point's fields: lonDegrees, latDegrees, heightMeters.
GeoPoint readSite(ObjectFields fields);

// A grid's fields; the steps default to the standard grid's.
FixGrid readGrid(ObjectFields fields);

Json toJson(const Scenario &scenario);
Json toJson(const GeoPoint &point);
Json toJson(const FixGrid &grid);

}  // namespace twostar::cli
