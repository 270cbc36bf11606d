/*
 * Reads scenario input from a file or standard input and turns it into scenarios, gathering the
 * errors so that one exception reports them together. The first lines are read ahead to tell a
 * single document from JSON Lines; they are then replayed before the rest of the reader, because
 * it cannot supply them again. Each document keeps its place and folder for later messages and
 * file lookups.
 */
#include "input.h"

#include <iostream>

#include "failures.h"
#include "json_reader.h"

namespace twostar::cli {

namespace {

// A line that is a JSON value on its own; one with a bad key or number is one too.
bool isCompleteValue(const TextLine &line) { return !parseJson(line.text, line.number).syntaxError; }

// A line that is a JSON object on its own, as a record of JSON Lines is.
bool isCompleteObject(const TextLine &line) {
    const std::size_t first = line.text.find_first_not_of(" \t");
    return first != std::string::npos && line.text[first] == '{' && isCompleteValue(line);
}

// Does nothing without errors, so callers can end with it. With 23 errors it shows 20 and then
// "... and 3 more".
void throwIfAny(const std::vector<std::string> &errors) {
    if (errors.empty()) return;
    std::string message;
    for (std::size_t i = 0; i < errors.size() && i < kMostErrorsShown; ++i) message += errors[i] + "\n";
    if (errors.size() > kMostErrorsShown)
        message += "... and " + std::to_string(errors.size() - kMostErrorsShown) + " more\n";
    // Drops the final newline.
    throw BadInput(message.substr(0, message.size() - 1));
}

// The document of text, or every problem of it, each with its place.
Document parseDocument(const std::string &name, const std::string &where, const std::string &text, int firstLine,
                       std::vector<std::string> &errors) {
    ParsedJson parsed = parseJson(text, firstLine);
    for (const JsonProblem &p : parsed.problems) errors.push_back(name + ":" + std::to_string(p.line) + ": " + p.message);
    // Text that gives no value becomes an empty Json; both callers throw on the collected errors
    // before handing documents on.
    return {where, parsed.value ? std::move(*parsed.value) : Json(), folderOf(name)};
}

}  // namespace

std::filesystem::path folderOf(const std::string &fileName) {
    if (fileName == "-" || fileName == kStdinName) return {};
    return std::filesystem::path(fileName).parent_path();
}

InputStart startInput(LineReader &reader) {
    InputStart start;
    std::optional<bool> firstComplete;
    while (auto line = reader.next()) {
        start.lines.push_back(std::move(*line));
        const TextLine &last = start.lines.back();
        if (isBlank(last.text)) continue;
        if (!firstComplete) {
            // Only remembered here: the kind is decided at the second line with text, so an input
            // with a single such line stays one document.
            firstComplete = isCompleteValue(last);
            continue;
        }
        // A broken first record does not make the rest one document.
        start.jsonLines = *firstComplete || isCompleteObject(last);
        break;
    }
    return start;
}

Document readDocument(InputStart start, LineReader &reader) {
    std::string text;
    // Blank lines are kept and lines joined by newlines, so that line numbers in parse errors
    // match the input.
    auto add = [&](const TextLine &line) { text += (line.number > 1 ? "\n" : "") + line.text; };
    for (const TextLine &line : start.lines) add(line);
    while (auto line = reader.next()) add(*line);
    std::vector<std::string> errors;
    Document document = parseDocument(reader.name(), reader.name(), text, 1, errors);
    throwIfAny(errors);
    return document;
}

Input readInput(const std::string &path) {
    LineReader reader(path);
    // Must come before any other read of the reader, as it consumes the lines that tell the kind.
    InputStart start = startInput(reader);
    Input input;
    if (!start.jsonLines) {
        input.documents.push_back(readDocument(std::move(start), reader));
        return input;
    }
    std::vector<std::string> errors;
    auto add = [&](const TextLine &line) {
        if (isBlank(line.text)) return;
        const std::string where = reader.name() + ":" + std::to_string(line.number);
        // Parsing starts at the line's own number, so a syntax error and the later messages both
        // point to its place in the input.
        input.documents.push_back(parseDocument(reader.name(), where, line.text, line.number, errors));
    };
    for (const TextLine &line : start.lines) add(line);
    while (auto line = reader.next()) add(*line);
    throwIfAny(errors);
    return input;
}

namespace {

// Prints the warnings at once and keeps the errors, each prefixed with where.
void sortOut(const std::string &where, const Problems &problems, std::vector<std::string> &errors) {
    // Warnings appear even when errors later stop the run.
    for (const std::string &w : problems.warnings) std::cerr << where << ": warning: " << w << "\n";
    for (const std::string &e : problems.errors) errors.push_back(where + ": " + e);
}

}  // namespace

std::vector<Scenario> readScenarios(const Input &input, MeasurementsAre need) {
    std::vector<Scenario> scenarios;
    std::vector<std::string> errors;
    for (const Document &document : input.documents) {
        // Fresh for each document, so that its messages get that document's prefix and no others.
        Problems problems;
        auto scenario = readScenario(document.json, need, problems, "", document.folder);
        sortOut(document.where, problems, errors);
        if (scenario) scenarios.push_back(std::move(*scenario));
    }
    // Thrown only after all documents are checked, so one run shows the errors of every record.
    throwIfAny(errors);
    return scenarios;
}

void reportProblems(const std::string &where, const Problems &problems) {
    std::vector<std::string> errors;
    sortOut(where, problems, errors);
    throwIfAny(errors);
}

}  // namespace twostar::cli
