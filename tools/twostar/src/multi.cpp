/*
 * Reads a file of many scenarios and computes one combined fix from them. readMultiScenario
 * accepts a single document, lets readDocument take the file-wide fields and then the list, and
 * collects the problems of all scenarios so that they are reported together at the end.
 * computeMulti passes the accepted scenarios to the library in one call, and its fits keep their
 * order.
 */
#include "multi.h"

#include "failures.h"
#include "scenario_json.h"
#include "solve.h"

namespace twostar::cli {

namespace {

// TwoStar_MULTI weights every residual by its standard deviation: each
// scenario needs positive ones, and the grid is the one of the whole file.
void requireCombinable(const Json &document, const Scenario &scenario, const std::string &path, Problems &problems) {
    // Looks at the scenario as written in the file, before the shared fields are merged into it.
    if (document.contains("grid"))
        problems.errors.push_back("field " + quoted(path + ".grid") +
                                  " is not allowed: the single fixes share the file's \"grid\"");
    if (!scenario.standardDeviations) {
        problems.errors.push_back("field " + quoted(path + ".standardDeviations") +
                                  " is missing: the combined fix weights each scenario by it");
        // The deviations are dereferenced below, so a scenario without them must not get further.
        return;
    }
    const MeasurementDeviations &d = scenario.standardDeviations->measurements;
    for (const auto &[key, value] : {std::pair{"timeDifferenceSeconds", d.timeDifferenceSeconds},
                                     std::pair{"frequencyDifferenceHertz", d.frequencyDifferenceHertz}})
        if (!(value > 0))
            problems.errors.push_back("field " + quoted(path + ".standardDeviations." + key) +
                                      " must be positive for the combined fix");
}

// What a campaign's measurements share, given once beside "scenarios": the
// satellites (as orbits, each measurement at its own "epochUtc"), the sites,
// the carriers and the Earth orientation. A scenario's own field wins.
constexpr const char *kSharedFields[] = {"sat1", "sat2", "station1", "station2", "refSite", "carriers", "earthOrientation"};

// Expects multi.emitter to be set already, as scenarios without their own emitter are checked
// against it.
void readScenarioList(const Json &list, const Json &shared, const std::string &path,
                      const std::filesystem::path &folder, MultiScenario &multi, Problems &problems) {
    if (list.empty()) problems.errors.push_back("field " + quoted(path) + " must hold at least one scenario");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = path + "[" + std::to_string(i) + "]";
        // A copy, so the merge leaves the list as the file gave it. Something other than an object
        // is passed on unmerged for readScenario to deal with.
        Json own = list[i];
        if (own.is_object())
            for (const auto &[key, value] : shared.items())
                if (!own.contains(key)) own[key] = value;
        // A scenario that cannot be read is passed over and the rest are still examined. Messages
        // use the index in the file, which can then differ from the index in multi.scenarios.
        auto scenario = readScenario(own, MeasurementsAre::required, problems, where, folder);
        if (!scenario) continue;
        requireCombinable(list[i], *scenario, where, problems);
        // The combined fix of the tool weighs each scenario alone; a calibration would be common to all.
        if (hasPrior(*scenario))
            problems.errors.push_back("field " + quoted(where) +
                                      ": fix --multi takes no \"references\", \"assumedHeightMeters\" or "
                                      "\"heightSigmaMeters\"; fix each scenario alone");
        // The scenario's own emitter goes before the file's. In the second case the emitter's
        // place is given as "emitter", because it stands at the top of the file and not under
        // where.
        const std::vector<ScenarioFinding> findings =
            scenario->emitter ? checkScenario(*scenario, scenario->emitter, where)
                              : checkScenario(*scenario, multi.emitter, where, "emitter");
        addFindings(findings, problems);
        for (const ScenarioFinding &w : warningsOf(findings)) multi.warnings.push_back(w);
        // Moved from last, since the checks above still read the scenario.
        multi.scenarios.push_back(std::move(*scenario));
    }
}

MultiScenario readDocument(const Json &document, const std::filesystem::path &folder, Problems &problems) {
    MultiScenario multi;
    if (!document.is_object() || !document.contains("scenarios")) {
        problems.errors.push_back("fix --multi takes a JSON object with a \"scenarios\" array");
        return multi;
    }
    ObjectFields fields(document, "", problems);
    fields.has("$schema");
    multi.description = fields.optionalText("description").value_or("");
    if (auto f = fields.object("grid", false)) multi.grid = readGrid(*f);
    // Read before the scenarios, whose checks fall back on it.
    if (auto f = fields.object("emitter", false)) multi.emitter = readSite(*f);
    Json shared = Json::object();
    // Fields the file does not give are left out of shared, so they are not merged into the
    // scenarios as nulls.
    for (const char *key : kSharedFields)
        if (const Json *value = fields.optionalValue(key)) shared[key] = *value;
    if (const Json *list = fields.array("scenarios", true))
        readScenarioList(*list, shared, "scenarios", folder, multi, problems);
    fields.rejectUnknown();
    return multi;
}

}  // namespace

MultiScenario readMultiScenario(const Input &input, const std::string &path) {
    if (input.documents.size() != 1)
        throw BadInput(displayName(path) + ": holds " + std::to_string(input.documents.size()) +
                       " documents (JSON Lines); fix --multi takes one object with a \"scenarios\" array");
    const Document &document = input.documents.front();
    Problems problems;
    MultiScenario multi = readDocument(document.json, document.folder, problems);
    // Called once after the whole document has been read, so one run shows the problems of every
    // scenario.
    reportProblems(document.where, problems);
    return multi;
}

// Expects scenarios as readMultiScenario accepts them, each with measurements and positive
// standard deviations; neither is tested again here.
MultiResult computeMulti(const MultiScenario &multi, double elevationMaskDegrees) {
    std::vector<Measurement> measurements;
    for (const Scenario &s : multi.scenarios) measurements.push_back(measurementOf(s));
    const ::FixSettings settings = {multi.grid.value_or(kStandardFixGrid), elevationMaskDegrees};
    MultiResult result;
    // The library writes the fits through a bare pointer, so there must be room for one per
    // measurement before the call.
    result.fits.resize(measurements.size());
    result.elevationMaskDegrees = elevationMaskDegrees;
    TwoStar_MULTIS(measurements.data(), static_cast<int>(measurements.size()), &settings, &result.fix,
                   &result.alternative, result.fits.data());
    return result;
}

}  // namespace twostar::cli
