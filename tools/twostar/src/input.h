// Reading scenario input: one JSON document, or JSON Lines with one scenario
// per line, from a file or from standard input ("-").
#pragma once

#include <string>
#include <vector>

#include "json_fields.h"
#include "scenario.h"
#include "scenario_json.h"

namespace twostar::cli {

struct Document {
    std::string where;  // the prefix of its messages: "file" or "file:line"
    Json json;
};

struct Input {
    bool jsonLines = false;
    std::vector<Document> documents;
};

// The name standard input goes by in messages.
inline constexpr const char *kStdinName = "stdin";

// How messages name the input at path.
inline std::string displayName(const std::string &path) { return path == "-" ? kStdinName : path; }

// Input is JSON Lines when its first non-blank line is a complete JSON value
// and more lines follow; otherwise it is one document, however laid out.
Input parseInput(const std::string &text, const std::string &name);

// Reads path ("-" for standard input); throws IoFailure or BadInput.
Input readInput(const std::string &path);

// The scenarios of all documents, in order. Warnings go to standard error;
// all errors together, each prefixed with its document's place, are thrown
// as one BadInput.
std::vector<Scenario> readScenarios(const Input &input, MeasurementsAre need);

// The same for the problems of one document read some other way.
void reportProblems(const std::string &where, const Problems &problems);

}  // namespace twostar::cli
