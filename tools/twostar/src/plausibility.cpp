/*
 * Runs TwoStar_CHECK on a scenario and turns the numeric codes it finds into messages and JSON
 * that point at fields of the scenario file. Control starts in checkScenario, which looks each
 * code up in a table, adapts the field names to where the scenario and its emitter were written,
 * and asks the library for the sentence. The findings are then plain values, which the other
 * functions split by severity, join into text for a Problems, or write as JSON. Nothing is kept
 * between calls.
 */
#include "plausibility.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "input.h"
#include "solve.h"

namespace twostar::cli {

namespace {

// The fields of a scenario file each code of TwoStar_CHECK concerns.
struct CodeFields {
    int code;
    const char *first;
    const char *second = nullptr;  // for a difference of two measurements, or two satellites
};

// Searched by code, so the order of the rows does not matter as long as a code appears once. The
// names are relative to the scenario; fieldName puts the path in front. A code without a row still
// gives a finding, but one that names no field.
constexpr CodeFields kCodeFields[] = {
    {TWOSTAR_CHECK_SAT1_POSITION_NOT_FINITE, "sat1.positionMeters"},
    {TWOSTAR_CHECK_SAT1_VELOCITY_NOT_FINITE, "sat1.velocityMetersPerSecond"},
    {TWOSTAR_CHECK_SAT2_POSITION_NOT_FINITE, "sat2.positionMeters"},
    {TWOSTAR_CHECK_SAT2_VELOCITY_NOT_FINITE, "sat2.velocityMetersPerSecond"},
    {TWOSTAR_CHECK_STATION1_NOT_FINITE, "station1"},
    {TWOSTAR_CHECK_STATION2_NOT_FINITE, "station2"},
    {TWOSTAR_CHECK_REF_SITE_NOT_FINITE, "refSite"},
    {TWOSTAR_CHECK_EMITTER_NOT_FINITE, "emitter"},
    {TWOSTAR_CHECK_TIME_DIFFERENCES_NOT_FINITE, "measurements.dtoTargetSeconds", "measurements.dtoRefSeconds"},
    {TWOSTAR_CHECK_FREQUENCY_DIFFERENCES_NOT_FINITE, "measurements.dfoTargetHertz", "measurements.dfoRefHertz"},
    {TWOSTAR_CHECK_CARRIERS_NOT_FINITE, "carriers"},
    {TWOSTAR_CHECK_SIGMAS_INVALID, "standardDeviations"},
    {TWOSTAR_CHECK_SAT1_RADIUS, "sat1.positionMeters"},
    {TWOSTAR_CHECK_SAT2_RADIUS, "sat2.positionMeters"},
    {TWOSTAR_CHECK_SAT1_INERTIAL_VELOCITY, "sat1.velocityMetersPerSecond"},
    {TWOSTAR_CHECK_SAT2_INERTIAL_VELOCITY, "sat2.velocityMetersPerSecond"},
    {TWOSTAR_CHECK_SAT1_SPEED, "sat1.velocityMetersPerSecond"},
    {TWOSTAR_CHECK_SAT2_SPEED, "sat2.velocityMetersPerSecond"},
    {TWOSTAR_CHECK_SATELLITES_COINCIDE, "sat1.positionMeters", "sat2.positionMeters"},
    {TWOSTAR_CHECK_STATION1_LATITUDE, "station1.latDegrees"},
    {TWOSTAR_CHECK_STATION2_LATITUDE, "station2.latDegrees"},
    {TWOSTAR_CHECK_REF_SITE_LATITUDE, "refSite.latDegrees"},
    {TWOSTAR_CHECK_EMITTER_LATITUDE, "emitter.latDegrees"},
    {TWOSTAR_CHECK_STATION1_HEIGHT, "station1.heightMeters"},
    {TWOSTAR_CHECK_STATION2_HEIGHT, "station2.heightMeters"},
    {TWOSTAR_CHECK_REF_SITE_HEIGHT, "refSite.heightMeters"},
    {TWOSTAR_CHECK_EMITTER_HEIGHT, "emitter.heightMeters"},
    {TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_STATION1, "station1"},
    {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_STATION2, "station2"},
    {TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_REF_SITE, "refSite"},
    {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_REF_SITE, "refSite"},
    {TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_EMITTER, "emitter"},
    {TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_EMITTER, "emitter"},
    {TWOSTAR_CHECK_CARRIER_UP_TARGET, "carriers.fUpTargetHertz"},
    {TWOSTAR_CHECK_CARRIER_DOWN_TARGET, "carriers.fDownTargetHertz"},
    {TWOSTAR_CHECK_CARRIER_UP_REF, "carriers.fUpRefHertz"},
    {TWOSTAR_CHECK_CARRIER_DOWN_REF, "carriers.fDownRefHertz"},
    {TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE, "measurements.dtoTargetSeconds", "measurements.dtoRefSeconds"},
    {TWOSTAR_CHECK_FREQUENCY_DIFFERENCE_UNREACHABLE, "measurements.dfoTargetHertz", "measurements.dfoRefHertz"},
    {TWOSTAR_CHECK_TIME_SIGMA_LARGE, "standardDeviations.timeDifferenceSeconds"},
    {TWOSTAR_CHECK_FREQUENCY_SIGMA_LARGE, "standardDeviations.frequencyDifferenceHertz"},
};

bool isOption(const std::string &name) { return name.rfind("--", 0) == 0; }

// A field starting with "emitter" takes emitterName's place when one is given, and path is then
// left out. With "truth", "emitter.latDegrees" becomes "truth.latDegrees"; with "--emitter" it
// becomes just "--emitter", as an option has no subfields. Other fields get the path:
// "scenarios[2]" gives "scenarios[2].sat1.positionMeters".
std::string fieldName(std::string_view field, const std::string &path, const std::string &emitterName) {
    constexpr std::string_view kEmitter = "emitter";
    if (!emitterName.empty() && field.substr(0, kEmitter.size()) == kEmitter)
        return isOption(emitterName) ? emitterName : emitterName + std::string(field.substr(kEmitter.size()));
    return (path.empty() ? "" : path + ".") + std::string(field);
}

std::vector<std::string> fieldsOf(int code, const std::string &path, const std::string &emitterName) {
    const auto entry = std::find_if(std::begin(kCodeFields), std::end(kCodeFields),
                                    [&](const CodeFields &f) { return f.code == code; });
    // Empty rather than an error: findingText then shows the sentence alone.
    if (entry == std::end(kCodeFields)) return {};
    std::vector<std::string> fields = {fieldName(entry->first, path, emitterName)};
    if (entry->second) fields.push_back(fieldName(entry->second, path, emitterName));
    return fields;
}

std::string explained(const CheckFinding &finding) {
    // The first call, with no buffer, only asks for the length. The second is given one character
    // more than that, for the terminating zero, which lands on the terminator std::string itself
    // keeps after its last character.
    std::string sentence(static_cast<std::size_t>(TwoStar_EXPLAIN(&finding, nullptr, 0)), '\0');
    TwoStar_EXPLAIN(&finding, sentence.data(), static_cast<int>(sentence.size()) + 1);
    return sentence;
}

// field "sat1.positionMeters", fields "a" and "b", or an option as it is written.
std::string subjectText(const std::vector<std::string> &fields) {
    // An option stands bare, without "field" or quotes, as the user typed it.
    if (fields.size() == 1 && isOption(fields[0])) return fields[0];
    std::string names;
    for (std::size_t i = 0; i < fields.size(); ++i) names += (i ? " and " : "") + quoted(fields[i]);
    return (fields.size() > 1 ? "fields " : "field ") + names;
}

}  // namespace

std::vector<ScenarioFinding> checkScenario(const Scenario &scenario, const std::optional<GeoPoint> &emitter,
                                           const std::string &path, const std::string &emitterName) {
    const Measurement measurement = measurementOf(scenario);
    CheckFinding found[TWOSTAR_CHECK_MAX_FINDINGS];
    int count = 0;
    // A null emitter tells the library that no true position is known. The array has the library's
    // own maximum as its size, and count says how many of its entries the loop below reads.
    TwoStar_CHECK(&measurement, emitter ? &*emitter : nullptr, found, TWOSTAR_CHECK_MAX_FINDINGS, &count);
    std::vector<ScenarioFinding> findings;
    for (int i = 0; i < count; ++i)
        findings.push_back({found[i].code, found[i].severity, fieldsOf(found[i].code, path, emitterName), explained(found[i])});
    return findings;
}

std::string findingText(const ScenarioFinding &f) {
    return f.fields.empty() ? f.sentence : subjectText(f.fields) + ": " + f.sentence;
}

void addFindings(const std::vector<ScenarioFinding> &findings, Problems &problems) {
    // Anything that is not an error counts as a warning here.
    for (const ScenarioFinding &f : findings)
        (f.severity == TWOSTAR_SEVERITY_ERROR ? problems.errors : problems.warnings).push_back(findingText(f));
}

// The texts go to reportProblems, while the caller gets the warnings back as structured findings,
// which toJson can still write field by field. With errors among the findings reportProblems
// throws, so the return is not reached.
std::vector<ScenarioFinding> reportFindings(const std::string &where, const std::vector<ScenarioFinding> &findings) {
    Problems problems;
    addFindings(findings, problems);
    reportProblems(where, problems);
    return warningsOf(findings);
}

std::vector<ScenarioFinding> warningsOf(const std::vector<ScenarioFinding> &findings) {
    std::vector<ScenarioFinding> warnings;
    std::copy_if(findings.begin(), findings.end(), std::back_inserter(warnings),
                 [](const ScenarioFinding &f) { return f.severity == TWOSTAR_SEVERITY_WARNING; });
    return warnings;
}

// Writes the bare sentence, not findingText, because the fields already stand in their own array;
// that array is empty for a code without a table row.
Json toJson(const ScenarioFinding &f) {
    return {{"code", TwoStar_NAME(TWOSTAR_STATUS_CHECK, f.code)},
            {"severity", f.severity == TWOSTAR_SEVERITY_ERROR ? "error" : "warning"},
            {"fields", f.fields},
            {"message", f.sentence}};
}

}  // namespace twostar::cli
