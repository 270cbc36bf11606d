// The output of twostar fix for one record, fixed or not, in each format.
#pragma once

#include <optional>
#include <string>

#include "fix_report.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

enum class FixFormat { json, text, csv };

// How twostar fix computes and writes each record.
struct FixCommandSettings {
    FixFormat format = FixFormat::json;
    ReportSettings report;
    double elevationMaskDegrees = kHorizonDegrees;
};

// Where a record stands: its line, and its place in messages ("batch.jsonl:3").
struct RecordPlace {
    int line = 1;
    std::string where;
    bool jsonLines = false;  // one of many: JSON on one line, text under a heading
};

// What comes before the first record: CSV's header.
std::string outputStart(FixFormat format);

// warnings: TwoStar_CHECK's on the scenario, which every format repeats.
std::string fixOutput(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings,
                      const RecordPlace &place, const FixCommandSettings &settings);

// A record that could not be fixed, and why.
std::string errorOutput(const RecordPlace &place, const std::optional<ScenarioId> &id, const std::string &message,
                        FixFormat format);

}  // namespace twostar::cli
