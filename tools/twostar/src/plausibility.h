// TwoStar_CHECK on a scenario: the library's findings, each naming the fields
// of the scenario file it concerns, in the library's own words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"
#include "scenario.h"

namespace twostar::cli {

struct ScenarioFinding {
    int code;      // TWOSTAR_CHECK_*
    int severity;  // TWOSTAR_SEVERITY_*
    std::vector<std::string> fields;  // of the scenario file, e.g. "sat1.positionMeters"; an option "--emitter"
    std::string sentence;             // TwoStar_EXPLAIN's
};

// TwoStar_CHECK on the scenario, which has its measurements, with the true
// emitter when one is known. path names the scenario in its file
// ("scenarios[2]"); empty for the file itself. emitterName names the emitter
// where it is not the scenario's own: a field of the file ("emitter") or an
// option ("--emitter").
std::vector<ScenarioFinding> checkScenario(const Scenario &scenario, const std::optional<GeoPoint> &emitter,
                                           const std::string &path = "", const std::string &emitterName = "");

// "field \"sat1.positionMeters\": Satellite positions in metres expected: ..."
std::string findingText(const ScenarioFinding &finding);

// The errors into problems.errors and the warnings into problems.warnings, as their texts.
void addFindings(const std::vector<ScenarioFinding> &findings, Problems &problems);

// The findings of a scenario read from where, reported as reportProblems
// does (warnings to standard error, the errors thrown together); returns the
// warnings.
std::vector<ScenarioFinding> reportFindings(const std::string &where, const std::vector<ScenarioFinding> &findings);

std::vector<ScenarioFinding> warningsOf(const std::vector<ScenarioFinding> &findings);

// {"code": TwoStar_NAME's, "severity": "warning", "fields": [...], "message": the sentence}
Json toJson(const ScenarioFinding &finding);

}  // namespace twostar::cli
