#include "input.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "failures.h"

namespace twostar::cli {

namespace {

// More messages than this would bury the first ones; the rest are counted.
constexpr std::size_t kMostErrorsShown = 20;

bool isBlank(const std::string &line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// nlohmann's messages begin with an internal tag that means nothing to users.
std::string withoutTag(const std::string &what) {
    const auto end = what.find("] ");
    return what.front() == '[' && end != std::string::npos ? what.substr(end + 2) : what;
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

bool parsesAlone(const std::string &line) { return Json::accept(line); }

}  // namespace

Input parseInput(const std::string &text, const std::string &name) {
    const std::vector<std::string> lines = splitLines(text);
    std::size_t first = 0;
    while (first < lines.size() && isBlank(lines[first])) ++first;
    std::size_t nonBlank = 0;
    for (const std::string &line : lines) nonBlank += !isBlank(line);

    Input input;
    input.jsonLines = first < lines.size() && nonBlank > 1 && parsesAlone(lines[first]);
    if (!input.jsonLines) {
        try {
            input.documents.push_back({name, Json::parse(text)});
        } catch (const Json::parse_error &e) {
            throw BadInput(name + ": not valid JSON: " + withoutTag(e.what()));
        }
        return input;
    }
    std::string errors;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (isBlank(lines[i])) continue;
        const std::string where = name + ":" + std::to_string(i + 1);
        try {
            input.documents.push_back({where, Json::parse(lines[i])});
        } catch (const Json::parse_error &e) {
            errors += where + ": not valid JSON: " + withoutTag(e.what()) + "\n";
        }
    }
    if (!errors.empty()) throw BadInput(errors.substr(0, errors.size() - 1));
    return input;
}

Input readInput(const std::string &path) {
    if (path == "-") {
        const std::string text(std::istreambuf_iterator<char>(std::cin), {});
        return parseInput(text, displayName(path));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) throw IoFailure(path + ": cannot be read");
    const std::string text(std::istreambuf_iterator<char>(file), {});
    if (file.bad()) throw IoFailure(path + ": cannot be read");
    return parseInput(text, path);
}

namespace {

// Prints the warnings at once and keeps the errors, each prefixed with where.
void sortOut(const std::string &where, const Problems &problems, std::vector<std::string> &errors) {
    for (const std::string &w : problems.warnings) std::cerr << where << ": warning: " << w << "\n";
    for (const std::string &e : problems.errors) errors.push_back(where + ": " + e);
}

void throwIfAny(const std::vector<std::string> &errors) {
    if (errors.empty()) return;
    std::string message;
    for (std::size_t i = 0; i < errors.size() && i < kMostErrorsShown; ++i) message += errors[i] + "\n";
    if (errors.size() > kMostErrorsShown)
        message += "... and " + std::to_string(errors.size() - kMostErrorsShown) + " more\n";
    throw BadInput(message.substr(0, message.size() - 1));
}

}  // namespace

std::vector<Scenario> readScenarios(const Input &input, MeasurementsAre need) {
    std::vector<Scenario> scenarios;
    std::vector<std::string> errors;
    for (const Document &document : input.documents) {
        Problems problems;
        auto scenario = readScenario(document.json, need, problems);
        sortOut(document.where, problems, errors);
        if (scenario) scenarios.push_back(std::move(*scenario));
    }
    throwIfAny(errors);
    return scenarios;
}

void reportProblems(const std::string &where, const Problems &problems) {
    std::vector<std::string> errors;
    sortOut(where, problems, errors);
    throwIfAny(errors);
}

}  // namespace twostar::cli
