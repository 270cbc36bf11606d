#include "batch.h"

#include <set>

#include "json_reader.h"
#include "ordered_pipeline.h"
#include "plausibility.h"
#include "progress.h"
#include "scenario_json.h"

namespace twostar::cli {

namespace {

// Records read ahead of the oldest one not yet written, per worker thread:
// enough to keep every thread busy while one slow record holds up the rest.
constexpr std::size_t kRecordsInFlightPerThread = 32;

enum class Outcome { fixed, withoutPrimary, error };

struct Record {
    std::size_t index;  // among the records, from 0
    TextLine line;
};

struct RecordResult {
    Outcome outcome;
    std::string output;
    int line;
    std::string error;                  // why there is no fix
    std::vector<std::string> warnings;  // of reading it
    std::vector<ScenarioFinding> checkWarnings;
};

// The id of a record that could not be read as a scenario, when it has a readable one.
std::optional<ScenarioId> idOf(const std::optional<Json> &json) {
    if (!json || !json->is_object()) return std::nullopt;
    const auto id = json->find("id");
    return id == json->end() ? std::nullopt : scenarioIdOf(*id);
}

std::string joined(const std::vector<std::string> &messages) {
    std::string text;
    for (const std::string &m : messages) text += (text.empty() ? "" : "; ") + m;
    return text;
}

RecordResult fixRecord(const Record &record, const std::string &name, const FixCommandSettings &settings) {
    const RecordPlace place{record.line.number, name + ":" + std::to_string(record.line.number), true};
    RecordResult result{Outcome::error, record.index > 0 && settings.format == FixFormat::text ? "\n" : "",
                        place.line, "", {}, {}};
    ParsedJson parsed = parseJson(record.line.text, record.line.number);
    Problems problems;
    for (const JsonProblem &p : parsed.problems) problems.errors.push_back(p.message);
    std::optional<Scenario> scenario;
    if (parsed.value) scenario = readScenario(*parsed.value, MeasurementsAre::required, problems, "", folderOf(name));
    result.warnings = problems.warnings;
    if (scenario && problems.errors.empty()) {
        const std::vector<ScenarioFinding> findings = checkScenario(*scenario, scenario->emitter);
        addFindings(findings, problems);
        result.checkWarnings = warningsOf(findings);
    }
    if (!problems.errors.empty() || !scenario) {
        result.error = joined(problems.errors);
        result.output += errorOutput(place, idOf(parsed.value), result.error, settings.format);
        return result;
    }
    const Fix fix = computeFix(*scenario, settings.elevationMaskDegrees);
    result.outcome = isVisiblePoint(fix.report.primary) ? Outcome::fixed : Outcome::withoutPrimary;
    result.output += fixOutput(fix, *scenario, result.checkWarnings, place, settings);
    return result;
}

}  // namespace

BatchSummary fixBatch(InputStart start, LineReader &reader, OutputStream &out, const FixCommandSettings &settings,
                      unsigned threads, std::optional<std::size_t> total) {
    out.write(outputStart(settings.format));
    std::size_t taken = 0, index = 0;
    auto next = [&]() -> std::optional<Record> {
        for (;;) {
            std::optional<TextLine> line;
            if (taken < start.lines.size())
                line = std::move(start.lines[taken++]);
            else
                line = reader.next();
            if (!line) return std::nullopt;
            if (!isBlank(line->text)) return Record{index++, std::move(*line)};
        }
    };

    BatchSummary summary;
    Progress progress(total);
    std::set<std::string> warned;  // each warning once, for the first record that draws it
    std::set<int> warnedCodes;     // each code of TwoStar_CHECK once, whatever its numbers
    auto deliver = [&](RecordResult &r) {
        out.write(r.output);
        ++summary.records;
        switch (r.outcome) {
            case Outcome::fixed: ++summary.fixed; break;
            case Outcome::withoutPrimary: ++summary.withoutPrimary; break;
            case Outcome::error:
                if (++summary.errors <= kMostErrorsShown)
                    progress.print(reader.name() + ":" + std::to_string(r.line) + ": " + r.error);
                break;
        }
        const std::string where = reader.name() + ":" + std::to_string(r.line);
        for (const std::string &w : r.warnings)
            if (warned.insert(w).second) progress.print(where + ": warning: " + w);
        for (const ScenarioFinding &w : r.checkWarnings)
            if (warnedCodes.insert(w.code).second) progress.print(where + ": warning: " + findingText(w));
        progress.update(summary.records);
    };
    const std::string name = reader.name();
    runInOrder<Record>(threads, threads * kRecordsInFlightPerThread, next,
                       [&](const Record &record) { return fixRecord(record, name, settings); }, deliver);
    progress.finish(summary.records);
    return summary;
}

std::string summaryText(const std::string &name, const BatchSummary &s) {
    return name + ": " + std::to_string(s.records) + " records: " + std::to_string(s.fixed) + " fixed, " +
           std::to_string(s.withoutPrimary) + " without a primary solution, " + std::to_string(s.errors) +
           " with errors";
}

}  // namespace twostar::cli
