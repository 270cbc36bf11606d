// A fix as JSON for programs and as text for people.
#pragma once

#include <optional>
#include <string>

#include "gazetteer.h"
#include "json_fields.h"
#include "plausibility.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

// How reports show the error ellipses.
struct ReportSettings {
    // The probability that the reported ellipse holds the position; absent:
    // the 1-sigma ellipse.
    std::optional<double> confidence;
    // Names the country and nearest populated place of each fix; null: not named.
    const Gazetteer *gazetteer = nullptr;
};

// {"country": name or null at sea, "nearestPlace": {"name", "country" (ISO 3166 code),
// "lonDegrees", "latDegrees", "distanceMeters"}}
Json whereaboutsToJson(const Whereabouts &w);

// "in Greece; 12.3 km from Kavala (GR)", "at sea; 40.21 km from Valletta (MT)"
std::string whereaboutsText(const Whereabouts &w);

// The probability that a two-dimensional normal error falls within its 1-sigma ellipse: 1 - exp(-1/2).
inline constexpr double kOneSigmaConfidence = 0.39346934028736658;

// What the 1-sigma semi-axes are multiplied by for the ellipse of the
// settings' confidence P: sqrt(-2 ln(1 - P)); 1 without one.
double ellipseScale(const ReportSettings &settings);

// {"line", "id" (when the scenario has one), "checks": the warnings of
// TwoStar_CHECK, "primary": point or null, "secondary": point or null}; when
// the scenario knows its emitter,
// "distanceFromEmitterMeters" for both; when it gives standard deviations,
// "quality" for both; with the settings' gazetteer, "whereabouts" for both; always "solutions": each one's status, final residuals
// and passes, and "searched": the grid the lines were traced in; without a
// primary, "advice": what to change.
Json fixToJson(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings, int line,
               const ReportSettings &settings);

// The warnings of TwoStar_CHECK, then primary, secondary and the true
// emitter, one line each, each solution
// followed by its error ellipse when the scenario gives standard deviations,
// and by its status; where a solution is missing, the grid searched, and
// without a primary what to change.
std::string fixToText(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings,
                      const ReportSettings &settings);

// "  1σ ellipse   " or "  95% ellipse  ": the label of the ellipse's line in text reports.
std::string ellipseLabel(const ReportSettings &settings);

// "semi-axes 2081.8 m and 103.8 m, major axis 10.4° clockwise from north; CEP50 1408.0 m",
// the semi-axes already scaled.
std::string ellipseAxesText(double semiMajor, double semiMinor, double orientation, double cep50);

// "41.5000°N 24.0000°E"
std::string latLonText(const GeoPoint &point);

// "latitudes 30..58, longitudes 0..40"
std::string areaText(const SearchArea &area);

// Metres below ten kilometres, kilometres above: "771.2 m", "150.04 km".
std::string distanceText(double metres);

// snprintf of one or two numbers.
std::string format(const char *pattern, double a, double b = 0);

// JSON has no infinity: a value the library could not give is null, its status says why.
Json finiteOrNull(double value);

// The findings of TwoStar_CHECK as JSON, and as text lines "warning        field ...".
Json checksToJson(const std::vector<ScenarioFinding> &findings);
std::string warningLines(const std::vector<ScenarioFinding> &warnings);

// Whether a satellite is given by its orbit; then reports show the states
// used: {"epochUtc", "sat1": {"from": "tle", "ephemerisFile" or "state",
// "positionMeters", "velocityMetersPerSecond"}, "sat2"}, and as text lines.
bool hasOrbits(const Scenario &scenario);
Json usedStatesToJson(const Scenario &scenario);
std::string usedStatesText(const Scenario &scenario);

// A status of TwoStar_FIX in words; files name it by TwoStar_NAME.
const char *fixStatusText(int status);

}  // namespace twostar::cli
