/*
 * Renders one record, fixed or failed, in the chosen format. JSON and CSV are passed to their own
 * writers, while text gets a heading or id line and the description first. Each piece ends with a
 * newline, so a caller can write outputStart once and then append records.
 */
#include "fix_output.h"

#include "csv_report.h"
#include "scenario_json.h"

namespace twostar::cli {

namespace {

constexpr int kJsonLine = -1, kJsonIndent = 2;  // nlohmann's dump: one line, or indented

// "batch.jsonl:3", with the id when there is one.
std::string heading(const RecordPlace &place, const std::optional<ScenarioId> &id) {
    return place.where + (id ? "  id " + toJson(*id).dump() : "") + "\n";
}

}  // namespace

// Kept apart from fixOutput so that a batch gets the CSV header once, not before each record.
std::string outputStart(FixFormat format) { return format == FixFormat::csv ? csvHeader() : ""; }

std::string fixOutput(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings,
                      const RecordPlace &place, const FixCommandSettings &settings) {
    switch (settings.format) {
        case FixFormat::json:
            // JSON Lines needs each record on one line, so a batch must not be indented.
            return fixToJson(fix, scenario, warnings, place.line, settings.report)
                       .dump(place.jsonLines ? kJsonLine : kJsonIndent) +
                   "\n";
        case FixFormat::csv: return fixToCsv(fix, scenario, warnings, place.line, settings.report);
        case FixFormat::text: break;
    }
    // In a batch the heading already holds the id; a single document gets an id line only if it
    // has one.
    std::string text = place.jsonLines ? heading(place, scenario.id)
                       : scenario.id ? "id             " + toJson(*scenario.id).dump() + "\n"
                                     : "";
    if (!scenario.description.empty()) text += scenario.description + "\n";
    return text + fixToText(fix, scenario, warnings, settings.report);
}

std::string errorOutput(const RecordPlace &place, const std::optional<ScenarioId> &id, const std::string &message,
                        FixFormat format) {
    switch (format) {
        case FixFormat::json: {
            Json j = {{"line", place.line}};
            if (id) j["id"] = toJson(*id);
            j["error"] = message;
            // A syntax error's message quotes the input, which need not be UTF-8.
            return j.dump(kJsonLine, ' ', false, Json::error_handler_t::replace) + "\n";
        }
        case FixFormat::csv: return errorToCsv(place.line, id, message);
        case FixFormat::text: break;
    }
    // The label is padded to 15 columns, like those of a fix.
    return heading(place, id) + "error          " + message + "\n";
}

}  // namespace twostar::cli
