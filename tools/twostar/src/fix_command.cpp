// twostar fix: one scenario, a batch of JSON Lines, or many scenarios of one
// emitter combined.
#include <algorithm>
#include <iostream>
#include <thread>

#include "batch.h"
#include "commands.h"
#include "failures.h"
#include "fix_output.h"
#include "input.h"
#include "multi.h"
#include "output_file.h"
#include "plausibility.h"
#include "progress.h"

namespace twostar::cli {

namespace {

// Checks the option values before runFix opens the input. A format name other than text and csv
// becomes json.
FixCommandSettings fixCommandSettingsOf(const FixOptions &options) {
    requireConfidence(options.confidence);
    FixCommandSettings settings;
    settings.format = options.format == "text" ? FixFormat::text
                      : options.format == "csv" ? FixFormat::csv
                                                : FixFormat::json;
    settings.report.confidence = options.confidence;
    settings.report.gazetteer = sharedGazetteer();
    requireNumber("--elevation-mask", options.elevationMask, -90, 90);
    settings.elevationMaskDegrees = options.elevationMask;
    return settings;
}

int runMultiFix(const FixOptions &options, const FixCommandSettings &settings) {
    if (settings.format == FixFormat::csv)
        throw BadInput("--format csv writes single fixes; the combined fix of --multi is json or text");
    const MultiScenario multi = readMultiScenario(readInput(options.input), options.input);
    const MultiResult result = computeMulti(multi, settings.elevationMaskDegrees);
    writeOutput(options.output, settings.format == FixFormat::text
                                    ? multiToText(result, multi, settings.report)
                                    : multiToJson(result, multi, settings.report).dump(2) + "\n");
    return isDecided(result.fix) ? 0 : kExitNoSolution;
}

int fixDocument(const Document &document, const FixOptions &options, const FixCommandSettings &settings) {
    Problems problems;
    const std::optional<Scenario> scenario = readScenario(document.json, MeasurementsAre::required, problems, "", document.folder);
    // The scenario is dereferenced from the next statement on, so reportProblems must not return
    // when readScenario gave none.
    reportProblems(document.where, problems);
    const std::vector<ScenarioFinding> warnings =
        reportFindings(document.where, checkScenario(*scenario, scenario->emitter));
    const Fix fix = computeFix(*scenario, settings.elevationMaskDegrees);
    writeOutput(options.output, outputStart(settings.format) +
                                    fixOutput(fix, *scenario, warnings, {1, document.where, false}, settings));
    // The primary alone decides: a visible secondary does not turn exit code 3 into 0.
    return isVisiblePoint(fix.report.primary) ? 0 : kExitNoSolution;
}

}  // namespace

// Takes one of three paths. --multi reads the input by itself and so branches off before a
// LineReader exists; a single document and a batch go on with the reader that startInput has
// already used to tell them apart.
int runFix(const FixOptions &options) {
    const FixCommandSettings settings = fixCommandSettingsOf(options);
    if (options.threads && *options.threads < 1) throw BadInput("--threads must be at least 1");
    if (options.multi) return runMultiFix(options, settings);
    LineReader reader(options.input);
    InputStart start = startInput(reader);
    if (!start.jsonLines) return fixDocument(readDocument(std::move(start), reader), options, settings);

    // hardware_concurrency may return 0 when the count is unknown; max keeps at least one thread.
    const unsigned threads =
        options.threads ? static_cast<unsigned>(*options.threads) : std::max(1u, std::thread::hardware_concurrency());
    // The total serves the progress display, so records are not counted when none is shown.
    const std::optional<std::size_t> total = progressShown() ? countRecords(options.input) : std::nullopt;
    OutputStream out(options.output);
    const BatchSummary summary = fixBatch(std::move(start), reader, out, settings, threads, total);
    // An exception from fixBatch skips both the commit and the summary.
    out.commit();
    std::cerr << summaryText(reader.name(), summary) << "\n";
    // Errors outrank missing solutions: a batch with one failed record and five without a primary
    // returns 2, not 3.
    return summary.errors ? kExitBadInput : summary.withoutPrimary ? kExitNoSolution : 0;
}

}  // namespace twostar::cli
