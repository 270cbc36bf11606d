#include "batch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "json_reader.h"
#include "ordered_pipeline.h"
#include "plausibility.h"
#include "progress.h"
#include "scenario_json.h"
#include "solve.h"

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

// All that a worker hands to deliver: output is written as it stands, and the rest feeds the
// counts and the messages.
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
    // A line that did not parse has no value, and one such as [1, 2] has no members: neither has
    // an id.
    if (!json || !json->is_object()) return std::nullopt;
    const auto id = json->find("id");
    return id == json->end() ? std::nullopt : scenarioIdOf(*id);
}

std::string joined(const std::vector<std::string> &messages) {
    std::string text;
    for (const std::string &m : messages) text += (text.empty() ? "" : "; ") + m;
    return text;
}

// A record read and checked, before its fix.
struct Prepared {
    RecordPlace place;
    RecordResult result;              // whole already for a record that cannot be fixed
    std::optional<Scenario> scenario;  // the scenario to fix, if any
};

Prepared prepareRecord(const Record &record, const std::string &name, const FixCommandSettings &settings) {
    const RecordPlace place{record.line.number, name + ":" + std::to_string(record.line.number), true};
    Prepared prepared{place,
                      {Outcome::error, record.index > 0 && settings.format == FixFormat::text ? "\n" : "",
                       place.line, "", {}, {}},
                      std::nullopt};
    RecordResult &result = prepared.result;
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
        return prepared;
    }
    prepared.scenario = std::move(scenario);
    return prepared;
}

void finishRecord(Prepared &prepared, const FixReport &report, const FixCommandSettings &settings) {
    const Scenario &scenario = *prepared.scenario;
    const Fix fix = hasPrior(scenario) ? computeFix(scenario, settings.elevationMaskDegrees)
                                       : fixOf(scenario, settings.elevationMaskDegrees, report);
    prepared.result.outcome = isVisiblePoint(fix.report.primary) ? Outcome::fixed : Outcome::withoutPrimary;
    prepared.result.output += fixOutput(fix, scenario, prepared.result.checkWarnings, prepared.place, settings);
}

bool sameSettings(const ::FixSettings &a, const ::FixSettings &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The reports of the records with a scenario and no prior (the others' left empty), by
// TwoStar_FIXB on `threads` threads: one call for each of the settings the
// records' grids give, which are mostly one.
std::vector<FixReport> reportsOf(const std::vector<Prepared> &records, double elevationMaskDegrees,
                                 unsigned threads) {
    struct Group {
        ::FixSettings settings;
        std::vector<std::size_t> members;
        std::vector<Measurement> measurements;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i].scenario || hasPrior(*records[i].scenario)) continue;
        const ::FixSettings settings = fixSettingsOf(*records[i].scenario, elevationMaskDegrees);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &g) { return sameSettings(g.settings, settings); });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{settings, {}, {}});
        group->members.push_back(i);
        group->measurements.push_back(measurementOf(*records[i].scenario));
    }
    std::vector<FixReport> reports(records.size());
    for (const Group &g : groups) {
        std::vector<FixReport> fixed(g.members.size());
        TwoStar_FIXB(g.measurements.data(), static_cast<int>(g.members.size()), &g.settings,
                     static_cast<int>(threads), fixed.data());
        for (std::size_t k = 0; k < g.members.size(); ++k) reports[g.members[k]] = fixed[k];
    }
    return reports;
}

// work(i) for every i below count on `threads` threads; the first exception is rethrown.
template <class Work>
void forEachIndex(unsigned threads, std::size_t count, const Work &work) {
    std::size_t taken = 0;
    runInOrder<std::size_t>(
        threads, threads * kRecordsInFlightPerThread,
        [&]() -> std::optional<std::size_t> { return taken < count ? std::optional(taken++) : std::nullopt; },
        [&](std::size_t i) {
            work(i);
            return i;
        },
        [](std::size_t) {});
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
    // A chunk at a time: read and checked on the threads, fixed by the batch
    // export on as many, its results made and written in input order.
    const std::string name = reader.name();
    const std::size_t chunkSize = threads * kRecordsInFlightPerThread;
    for (;;) {
        std::vector<Record> records;
        while (records.size() < chunkSize)
            if (std::optional<Record> record = next())
                records.push_back(std::move(*record));
            else
                break;
        if (records.empty()) break;
        std::vector<Prepared> prepared(records.size());
        forEachIndex(threads, records.size(),
                     [&](std::size_t i) { prepared[i] = prepareRecord(records[i], name, settings); });
        const std::vector<FixReport> reports = reportsOf(prepared, settings.elevationMaskDegrees, threads);
        forEachIndex(threads, records.size(), [&](std::size_t i) {
            if (prepared[i].scenario) finishRecord(prepared[i], reports[i], settings);
        });
        for (Prepared &p : prepared) deliver(p.result);
    }
    progress.finish(summary.records);
    return summary;
}

std::string summaryText(const std::string &name, const BatchSummary &s) {
    return name + ": " + std::to_string(s.records) + " records: " + std::to_string(s.fixed) + " fixed, " +
           std::to_string(s.withoutPrimary) + " without a primary solution, " + std::to_string(s.errors) +
           " with errors";
}

}  // namespace twostar::cli
