// Reading scenario input: one JSON document, or JSON Lines with one scenario
// per line, from a file or from standard input ("-").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json_fields.h"
#include "line_reader.h"
#include "scenario.h"
#include "scenario_json.h"

namespace twostar::cli {

// More error messages than this would bury the first ones; the rest are counted.
inline constexpr std::size_t kMostErrorsShown = 20;

// The first lines of an input, read far enough to tell its kind: JSON Lines
// when another line with text follows its first one, and either of the two
// is a JSON value on its own (the second an object); otherwise one
// document, however laid out.
struct InputStart {
    bool jsonLines = false;
    std::vector<TextLine> lines;  // read so far, blank ones too
};
InputStart startInput(LineReader &reader);

struct Document {
    std::string where;  // the prefix of its messages: "file" or "file:line"
    Json json;
    std::filesystem::path folder;  // where the files it names are found
};

// The folder of a file's name, where the files it names are found: empty
// (the working folder) for standard input or a bare name.
std::filesystem::path folderOf(const std::string &fileName);

// The one document of an input that is not JSON Lines: the lines of start
// and the rest of reader. Throws BadInput when it is not JSON.
Document readDocument(InputStart start, LineReader &reader);

struct Input {
    std::vector<Document> documents;  // more than one: JSON Lines
};

// Reads path ("-" for standard input) whole; throws IoFailure or BadInput.
Input readInput(const std::string &path);

// The scenarios of all documents, in order. Warnings go to standard error;
// all errors together, each prefixed with its document's place, are thrown
// as one BadInput.
std::vector<Scenario> readScenarios(const Input &input, MeasurementsAre need);

// The same for the problems of one document read some other way.
void reportProblems(const std::string &where, const Problems &problems);

}  // namespace twostar::cli
