// A fix as JSON for programs and as text for people.
#pragma once

#include <string>

#include "json_fields.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

// {"primary": point or null, "secondary": point or null}; when the scenario
// knows its emitter, "distanceFromEmitterMeters" for both; when it gives
// standard deviations, "quality" for both; always "solutions": each one's
// status, final residuals and passes.
Json fixToJson(const Fix &fix, const Scenario &scenario);

// Primary, secondary and the true emitter, one line each, each solution
// followed by its error ellipse when the scenario gives standard deviations,
// and by its status.
std::string fixToText(const Fix &fix, const Scenario &scenario);

// "41.5000°N  24.0000°E"
std::string latLonText(const GeoPoint &point);

// Metres below ten kilometres, kilometres above: "771.2 m", "150.04 km".
std::string distanceText(double metres);

// snprintf of one or two numbers.
std::string format(const char *pattern, double a, double b = 0);

// JSON has no infinity: a value the library could not give is null, its status says why.
Json finiteOrNull(double value);

// A library status as a JSON string and in words.
struct StatusName {
    const char *json, *text;
};

}  // namespace twostar::cli
