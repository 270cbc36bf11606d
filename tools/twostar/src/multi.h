// Many scenarios of one emitter combined into one position (TwoStar_MULTIS):
// the --multi file, the combined fix, and its reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fix_report.h"
#include "input.h"
#include "json_fields.h"
#include "plausibility.h"
#include "scenario.h"

namespace twostar::cli {

// {"description": .., "grid": .., "emitter": .., "scenarios": [scenario, ...]}:
// every scenario with its measurements and standard deviations, the grid
// shared by all of their single fixes.
struct MultiScenario {
    std::string description;
    std::optional<FixGrid> grid;      // absent: the standard grid
    std::optional<GeoPoint> emitter;  // the true position, when known
    std::vector<Scenario> scenarios;
    // TwoStar_CHECK's on each scenario, with its own emitter or else the file's.
    std::vector<ScenarioFinding> warnings;
};

// The file of input, which must be one document, read from path; throws
// BadInput with a message for every problem, each naming its field
// ("scenarios[2].sat1"), the findings of TwoStar_CHECK among them.
MultiScenario readMultiScenario(const Input &input, const std::string &path);

struct MultiResult {
    MultiFix fix{};
    MultiFix alternative{};  // the second minimum, where there is one
    std::vector<MeasurementFit> fits;  // one per scenario, in order, at fix
    double elevationMaskDegrees = 0;   // the single fixes' and the minima's
};

MultiResult computeMulti(const MultiScenario &multi, double elevationMaskDegrees);

// Both with the semi-axes scaled to the settings' confidence.
Json multiToJson(const MultiResult &result, const MultiScenario &multi, const ReportSettings &settings);
std::string multiToText(const MultiResult &result, const MultiScenario &multi, const ReportSettings &settings);

// Whether the combined fix gives a position, one of two where it is ambiguous.
bool hasPosition(const MultiFix &fix);

// Whether it gives one position to act on: a position, not ambiguous.
bool isDecided(const MultiFix &fix);

}  // namespace twostar::cli
