// A fix as JSON for programs and as text for people.
#pragma once

#include <string>

#include "json_fields.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

// {"primary": point or null, "secondary": point or null} and, when the
// scenario knows its emitter, "distanceFromEmitterMeters" for both.
Json fixToJson(const Fix &fix, const Scenario &scenario);

// Primary, secondary and the true emitter, one line each.
std::string fixToText(const Fix &fix, const Scenario &scenario);

// "41.5000°N  24.0000°E"
std::string latLonText(const GeoPoint &point);

}  // namespace twostar::cli
