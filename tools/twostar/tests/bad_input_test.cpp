// Every kind of bad input: its message names the file, the line and the
// field, the exit code says which kind of failure, and no output is left.
#include <algorithm>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

// The exit codes told apart here. 1 is for a file named on the command line, or standard input,
// that cannot be read, and for an output that cannot be written. 2 is for wrong arguments and
// wrong contents. An ephemeris file that a scenario names and that cannot be read counts as 2,
// since the field naming it is at fault.
constexpr int kFailure = 1, kBadInput = 2;

// An example file changed by edit.
std::string exampleWith(const char *name, void (*edit)(json &)) {
    // Parsed afresh on every call, so an edit in one case never reaches another.
    json file = json::parse(readFile(example(name)));
    // The edit is a plain function pointer, so the lambdas given for it cannot capture anything.
    // In an edit, [] with a key the object lacks adds that key, and erase of an absent key does
    // nothing, so a key must be spelt as in the example file for the edit to change what it means
    // to.
    edit(file);
    // An indent of 2 puts every field on a line of its own, and the json type sorts keys by name:
    // latDegrees comes before lonDegrees whatever the order in the example file. withTextBefore
    // relies on both.
    return file.dump(2);
}

// A complete scenario from the examples, changed by edit.
std::string scenarioWith(void (*edit)(json &)) { return exampleWith("europe.json", edit); }

// Three scenarios as JSON Lines, the third changed by edit. The cases that use it pass an edit
// that changes nothing, because there the number of scenarios is itself the fault.
std::string threeLinesWithThird(void (*edit)(json &)) {
    // dump without an indent writes no line breaks, which JSON Lines needs: one scenario to a
    // line. With the indent of 2 used elsewhere, a scenario would spread over many lines.
    const std::string good = json::parse(readFile(example("europe.json"))).dump();
    json bad = json::parse(good);
    edit(bad);
    return good + "\n" + good + "\n" + bad.dump() + "\n";
}

// The example of many scenarios, changed by edit.
std::string multiWith(void (*edit)(json &)) {
    json multi = json::parse(readFile(example("multi.json")));
    // Some edits reach as far as scenarios[3], so the example must hold at least four scenarios.
    // Beyond the end, [] would fill the array with nulls, and the case would then meet another
    // fault than the one it names.
    edit(multi);
    return multi.dump(2);
}

// One run of the tool and what must come of it. Cases are written as aggregates, so the order of
// the fields matters: input and laterMessages stand last because they have defaults and most cases
// leave them out.
struct BadCase {
    const char *name;
    // Name and content of each file. They are written into a fresh scratch folder, and their
    // contents are compared again after the run.
    std::vector<std::pair<std::string, std::string>> files;  // created before the run
    std::vector<std::string> args;
    int exitCode;
    // Looked for anywhere in standard error, so it may stop short of the full text where the rest
    // is of no concern. A trailing line break, as in SigmaNegative, pins the end of the line as
    // well.
    std::string message;  // a line of standard error, or lines
    // The default is an empty standard input, which is not the same as a closed one:
    // StandardInputClosed passes nullopt and expects "Bad file descriptor", a failure to read
    // rather than bad input.
    std::optional<std::string> input = "";  // nothing: standard input closed
    std::vector<std::string> laterMessages = {};  // each found on standard error after the one before
};

// A scenario laid out over many lines in which text is put before the first
// occurrence of at; message with the line number of what was put.
BadCase withTextBefore(const char *name, const std::string &at, const std::string &text, const std::string &message) {
    // The edit does nothing, but the scenario still passes through dump(2), so the text looked for
    // must be spelt as dump writes it, with one space after the colon.
    std::string scenario = scenarioWith([](json &) {});
    // The text must occur in the scenario: without a match, find gives npos and the insert below
    // throws std::out_of_range.
    const std::size_t where = scenario.find(at);
    // The texts given end in a line break and four spaces. The new field thus takes over the line
    // where the found one stood, and the found one moves to the next line, indented as before. For
    // KeyGivenTwice the new latDegrees comes after the station's own, as keys are sorted, and so
    // is the second of the two.
    scenario.insert(where, text);
    const auto line = 1 + std::count(scenario.begin(), scenario.begin() + static_cast<long>(where), '\n');
    return {name, {{"scenario.json", scenario}}, {"fix", "scenario.json"}, kBadInput,
            "scenario.json:" + std::to_string(line) + ": " + message};
}

// A geometry for simulate, and the arguments that follow its name.
BadCase simulateWith(const char *name, std::vector<std::string> options, const std::string &message) {
    // The fixed arguments go in front of the given ones, so {"--emitter", "10,95,0"} becomes
    // simulate geometry.json -o out.json --emitter 10,95,0. The vector is taken by value, so the
    // caller's own is not changed.
    options.insert(options.begin(), {"simulate", "geometry.json", "-o", "out.json"});
    // The measurements are taken out, leaving a geometry, so that the option is the one fault in
    // the run. No out.json is created beforehand: one found after the run would show as a new
    // file.
    return {name, {{"geometry.json", scenarioWith([](json &s) { s.erase("measurements"); })}}, options, kBadInput,
            message};
}

// Found by GoogleTest through the namespace of BadCase, so it must stay in that namespace. Without
// it a failing case would be printed as the raw bytes of the struct instead of its name.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

// Holds no state of its own. The three instantiations below, Cases, Mistakes and Orbits, all run
// the one test written for it.
class BadInput : public ::testing::TestWithParam<BadCase> {};

// Runs the tool once in a folder of its own and compares exit code, messages, standard output and
// files. The checks are EXPECT, not ASSERT, so a failing case shows everything that differs in a
// single run.
TEST_P(BadInput, IsReportedAndLeavesNoOutput) {
    const BadCase &c = GetParam();
    Scratch scratch;
    for (const auto &[name, content] : c.files) writeFile(scratch / name, content);
    // Taken after the inputs are written and before the tool runs, so that any difference later is
    // the tool's doing.
    const auto before = scratch.files();
    const ToolRun run = runTool(scratch.path(), c.args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::size_t at = run.err.find(c.message);
    EXPECT_NE(at, std::string::npos) << "expected: " << c.message << "\nstderr:\n" << run.err;
    for (const std::string &later : c.laterMessages) {
        // The search goes on from where the last message was found, which is what tests the order.
        // It starts at the beginning of that match, not past its end, so successive messages must
        // differ in text, as those for satellite 1 and satellite 2 do. Once a message is not
        // found, at is npos and the later ones fail too.
        at = run.err.find(later, at);
        EXPECT_NE(at, std::string::npos) << "expected later: " << later << "\nstderr:\n" << run.err;
    }
    // Many cases give no -o, where a result would go to standard output. A command must therefore
    // find the fault before it prints any part of a result.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(scratch.files(), before) << "no output file and no temporary file left behind";
    // The list of files alone would not show that a file was overwritten. Comparing contents does:
    // an out.json that held kPrevious must still hold it.
    for (const auto &[name, content] : c.files) EXPECT_EQ(readFile(scratch / name), content) << name;
}

// Put in out.json before the run in some cases. A command that opened its output before it had
// checked its input would empty the file and be caught. DemoOutputDirIsAFile uses it as the
// content of a plain file standing where a folder is expected.
const std::string kPrevious = "an earlier result, kept when a command fails\n";

// Faults in the form of the input, the options and the files. The values are built when GoogleTest
// registers its tests, so the example files must be readable before the first test runs. The
// lambda at the end names each test after its case, hence names must be unique and made of letters
// and digits. Each case should hold one fault only, or the message found first may be that of
// another.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"NotJson", {{"scenario.json", "{\"sat1\": "}, {"out.json", kPrevious}},
                {"fix", "scenario.json", "-o", "out.json"}, kBadInput, "scenario.json:1: not valid JSON: "},
        withTextBefore("KeyGivenTwice", "\"lonDegrees\": 11.61", "\"latDegrees\": 49.0,\n    ",
                       "field \"station1.latDegrees\" is given twice"),
        withTextBefore("NumberBeyondADouble", "\"heightMeters\": 560", "\"heightMeters\": 1e400,\n    ",
                       "field \"station1.heightMeters\" is 1e400, beyond the range of numbers (about ±1.8e308)"),
        BadCase{"ArrayOfScenarios", {{"scenario.json", "[" + scenarioWith([](json &) {}) + "]"}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: the scenario must be a JSON object, not an array; for many scenarios write JSON Lines, "
                "one scenario object per line"},
        BadCase{"DeviationUnderBothNames",
                {{"scenario.json", scenarioWith([](json &s) {
                      // Replaces the whole object, so the time deviation stands there under both
                      // of its names and the frequency deviation once. A braced list of pairs that
                      // each begin with a string becomes a JSON object; a list such as {1, 2}
                      // becomes an array.
                      s["standardDeviations"] = {{"dtoSeconds", 5e-8}, {"timeDifferenceSeconds", 3e-8},
                                                 {"frequencyDifferenceHertz", 0.02}};
                  })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: fields \"standardDeviations.dtoSeconds\" and \"standardDeviations.timeDifferenceSeconds\" "
                "give one deviation twice; keep \"timeDifferenceSeconds\""},
        BadCase{"IdNeitherTextNorInteger", {{"scenario.json", scenarioWith([](json &s) { s["id"] = 1.5; })}},
                {"fix", "scenario.json"}, kBadInput, "scenario.json: field \"id\" must be a string or an integer"},
        BadCase{"SearchAreaPastAPole",
                {{"scenario.json", scenarioWith([](json &s) { s["searchArea"]["latMaxDegrees"] = 95; })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"searchArea.latMaxDegrees\" must be between -90 and 90"},
        BadCase{"SearchAreaWiderThanATurn",
                {{"scenario.json", scenarioWith([](json &s) {
                      // From -100 to 300 is 400 degrees, 40 more than a full turn. The least stays
                      // below the greatest, so this is not the fault that EmptySearchArea tests.
                      s["searchArea"]["lonMinDegrees"] = -100;
                      s["searchArea"]["lonMaxDegrees"] = 300;
                  })}},
                {"plot", "scenario.json", "-o", "map.png"}, kBadInput,
                "scenario.json: field \"searchArea.lonMaxDegrees\" must not exceed \"searchArea.lonMinDegrees\" + 360"},
        BadCase{"ShortArray",
                {{"scenario.json", scenarioWith([](json &s) { s["sat1"]["positionMeters"] = {1, 2}; })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"sat1.positionMeters\" must be an array of 3 numbers"},
        BadCase{"MissingSite", {{"scenario.json", scenarioWith([](json &s) { s.erase("refSite"); })}},
                {"fix", "scenario.json"}, kBadInput, "scenario.json: field \"refSite\" is missing"},
        BadCase{"MisspeltField",
                {{"scenario.json", scenarioWith([](json &s) {
                      // The value is kept under a key that lacks one s, and the right key is then
                      // erased. The scenario now has both an unknown field and a missing one, and
                      // the message expected is the one about the unknown field, which suggests
                      // the right name.
                      s["sat2"]["velocityMeterPerSecond"] = s["sat2"]["velocityMetersPerSecond"];
                      s["sat2"].erase("velocityMetersPerSecond");
                  })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: unknown field \"sat2.velocityMeterPerSecond\" (did you mean "
                "\"velocityMetersPerSecond\"?)"},
        BadCase{"UnknownTopLevelField", {{"scenario.json", scenarioWith([](json &s) { s["colour"] = "red"; })}},
                {"lines", "scenario.json", "--format", "csv"}, kBadInput, "scenario.json: unknown field \"colour\""},
        BadCase{"TextForNumber",
                {{"scenario.json", scenarioWith([](json &s) { s["station1"]["latDegrees"] = "48.08"; })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"station1.latDegrees\" must be a number"},
        BadCase{"EmptySearchArea",
                {{"scenario.json", scenarioWith([](json &s) { s["searchArea"]["lonMaxDegrees"] = -5; })}},
                {"lines", "scenario.json", "--format", "geojson"}, kBadInput,
                "scenario.json: field \"searchArea.lonMinDegrees\" must be less than \"searchArea.lonMaxDegrees\""},
        BadCase{"NoMeasurements", {{"scenario.json", scenarioWith([](json &s) { s.erase("measurements"); })}},
                {"fix", "scenario.json"}, kBadInput, "scenario.json: field \"measurements\" is missing"},
        BadCase{"BadStandardInput", {}, {"fix", "-"}, kBadInput, "stdin: field \"sat1\" must be an object",
                scenarioWith([](json &s) { s["sat1"] = 5; })},
        BadCase{"LinesOnJsonLines", {{"batch.jsonl", threeLinesWithThird([](json &) {})}},
                {"lines", "batch.jsonl", "--format", "kml"}, kBadInput,
                "batch.jsonl: holds 3 scenarios (JSON Lines); lines takes one"},
        BadCase{"SimulateWithoutEmitter",
                {{"geometry.json", scenarioWith([](json &s) { s.erase("emitter"); })}},
                {"simulate", "geometry.json", "-o", "out.json"}, kBadInput,
                "geometry.json: field \"emitter\" is missing (or give --emitter LON,LAT,HEIGHT)"},
        simulateWith("EmitterNotANumber", {"--emitter", "nan,nan,nan"},
                     "--emitter's longitude must be between -180 and 360, not nan"),
        simulateWith("EmitterPastAPole", {"--emitter", "10,95,0"}, "--emitter's latitude must be between -90 and 90, not 95"),
        simulateWith("BiasBeyondADouble", {"--time-bias-seconds", "1e400"},
                     "--time-bias-seconds must be a finite number, not inf"),
        simulateWith("SigmaNotANumber", {"--dto-sigma-seconds", "nan"},
                     "--dto-sigma-seconds must be a finite number, at least 0, not nan"),
        simulateWith("SigmaNegative", {"--dfo-sigma-hertz", "-1"},
                     "--dfo-sigma-hertz must be a finite number, at least 0, not -1\n"),
        BadCase{"MapOfUnknownFormat", {{"scenario.json", scenarioWith([](json &) {})}},
                {"plot", "scenario.json", "-o", "map.gif"}, kBadInput,
                "map.gif: the map's file name must end in .png, .svg, .pdf or .html (or give --format)"},
        BadCase{"UnknownLineFormat", {{"scenario.json", scenarioWith([](json &) {})}},
                {"lines", "scenario.json", "--format", "shp"}, kBadInput, "--format: shp not in {"},
        BadCase{"LineFormatUntold", {{"scenario.json", scenarioWith([](json &) {})}},
                {"lines", "scenario.json"}, kBadInput,
                "lines: give --format geojson, kml or csv for standard output (or -o a file ending in .geojson, "
                ".kml or .csv)"},
        BadCase{"LineFormatOfUnknownExtension", {{"scenario.json", scenarioWith([](json &) {})}},
                {"lines", "scenario.json", "-o", "lines.txt"}, kBadInput,
                "lines: give --format geojson, kml or csv: the extension of lines.txt names none of them "
                "(.geojson or .json, .kml, .csv)"},
        BadCase{"UnknownOption", {}, {"fix", "x.json", "--frobnicate"}, kBadInput,
                "twostar fix: unknown option \"--frobnicate\" (twostar fix --help lists what it takes)"},
        BadCase{"UnexpectedArgument", {}, {"fix", "a.json", "b.json"}, kBadInput,
                "twostar fix: unexpected argument \"b.json\""},
        BadCase{"UnknownSubcommand", {}, {"frob", "x.json"}, kBadInput,
                "twostar: unknown subcommand \"frob\"; the subcommands are demo, simulate, fix, lines, measure, plot"},
        BadCase{"ConfidenceNotAProbability", {{"scenario.json", scenarioWith([](json &) {})}},
                {"fix", "scenario.json", "--confidence", "1"}, kBadInput,
                "--confidence must be a probability above 0 and below 1, such as 0.95"},
        BadCase{"ElevationMaskPastTheZenith", {{"scenario.json", scenarioWith([](json &) {})}},
                {"fix", "scenario.json", "--elevation-mask", "91"}, kBadInput,
                "--elevation-mask must be between -90 and 90, not 91"},
        BadCase{"NoThreads", {{"scenario.json", scenarioWith([](json &) {})}},
                {"fix", "scenario.json", "--threads", "0"}, kBadInput, "--threads must be at least 1"},
        BadCase{"CsvOfMulti", {{"multi.json", multiWith([](json &) {})}},
                {"fix", "--multi", "multi.json", "--format", "csv"}, kBadInput,
                "--format csv writes single fixes; the combined fix of --multi is json or text"},
        BadCase{"GridTooWide",
                {{"scenario.json", scenarioWith([](json &s) {
                      // 400 degrees of longitude again, this time in the grid. The latitudes are
                      // in order and no step is given, so the width is the one fault.
                      s["grid"] = {{"latMinDegrees", -10}, {"latMaxDegrees", 10}, {"lonMinDegrees", -100},
                                   {"lonMaxDegrees", 300}};
                  })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"grid.lonMaxDegrees\" must not exceed \"grid.lonMinDegrees\" + 360"},
        BadCase{"GridStepNotPositive",
                {{"scenario.json", scenarioWith([](json &s) {
                      // The bounds are in order and less than a turn wide, which leaves the step
                      // as the one fault. Zero is the edge of the rule: a step must be positive,
                      // not merely not negative.
                      s["grid"] = {{"latMinDegrees", 30}, {"latMaxDegrees", 50}, {"lonMinDegrees", 0},
                                   {"lonMaxDegrees", 40}, {"fdoaStepDegrees", 0}};
                  })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"grid.fdoaStepDegrees\" must be positive"},
        BadCase{"GridTooFine",
                {{"scenario.json", scenarioWith([](json &s) {
                      // A full turn of 360 degrees is still allowed, so the width passes and the
                      // step is what fails: 180 / 0.01 by 360 / 0.01 is 18000 x 36000, or 6.48e8
                      // cells, above the limit of 1e8.
                      s["grid"] = {{"latMinDegrees", -90}, {"latMaxDegrees", 90}, {"lonMinDegrees", 0},
                                   {"lonMaxDegrees", 360}, {"tdoaStepDegrees", 0.01}};
                  })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"grid\" is too fine to trace: a line would have more than 1e8 cells"},
        BadCase{"MultiOfOneScenario", {{"scenario.json", scenarioWith([](json &) {})}},
                {"fix", "--multi", "scenario.json"}, kBadInput,
                "scenario.json: fix --multi takes a JSON object with a \"scenarios\" array"},
        BadCase{"MultiOfJsonLines", {{"batch.jsonl", threeLinesWithThird([](json &) {})}},
                {"fix", "--multi", "batch.jsonl"}, kBadInput,
                "batch.jsonl: holds 3 documents (JSON Lines); fix --multi takes one object"},
        BadCase{"MultiWithoutScenarios", {{"multi.json", multiWith([](json &m) { m["scenarios"] = json::array(); })}},
                {"fix", "--multi", "multi.json"}, kBadInput,
                "multi.json: field \"scenarios\" must hold at least one scenario"},
        BadCase{"MultiScenariosNotAnArray", {{"multi.json", multiWith([](json &m) { m["scenarios"] = 6; })}},
                {"fix", "--multi", "multi.json"}, kBadInput, "multi.json: field \"scenarios\" must be an array"},
        BadCase{"MultiBadFieldInAScenario",
                {{"multi.json", multiWith([](json &m) { m["scenarios"][3]["sat2"]["positionMeters"] = {1, 2}; })},
                 {"out.json", kPrevious}},
                {"fix", "--multi", "multi.json", "-o", "out.json"}, kBadInput,
                "multi.json: field \"scenarios[3].sat2.positionMeters\" must be an array of 3 numbers"},
        BadCase{"MultiScenarioWithoutDeviations",
                {{"multi.json", multiWith([](json &m) { m["scenarios"][1].erase("standardDeviations"); })}},
                {"fix", "--multi", "multi.json"}, kBadInput,
                "multi.json: field \"scenarios[1].standardDeviations\" is missing: the combined fix weights each "
                "scenario by it"},
        BadCase{"MultiZeroDeviation",
                {{"multi.json", multiWith([](json &m) {
                      // Zero, not a negative number, because it is the edge of what the combined
                      // fix takes: it weights each scenario by its deviations, and the message
                      // asks for a positive one.
                      m["scenarios"][0]["standardDeviations"]["frequencyDifferenceHertz"] = 0;
                  })}},
                {"fix", "--multi", "multi.json"}, kBadInput,
                "multi.json: field \"scenarios[0].standardDeviations.frequencyDifferenceHertz\" must be positive for the "
                "combined fix"},
        BadCase{"MultiGridOfAScenario",
                {{"multi.json", multiWith([](json &m) {
                      // A grid with nothing wrong in itself, 0 to 40 by 20 to 70 degrees, so it
                      // can be refused only for standing inside a scenario.
                      m["scenarios"][2]["grid"] = {{"latMinDegrees", 0}, {"latMaxDegrees", 40}, {"lonMinDegrees", 20},
                                                   {"lonMaxDegrees", 70}};
                  })}},
                {"fix", "--multi", "multi.json"}, kBadInput,
                "multi.json: field \"scenarios[2].grid\" is not allowed: the single fixes share the file's \"grid\""},
        BadCase{"MultiMisspeltTopLevelField",
                {{"multi.json", multiWith([](json &m) { m["emiter"] = m["emitter"]; m.erase("emitter"); })}},
                {"fix", "--multi", "multi.json"}, kBadInput,
                "multi.json: unknown field \"emiter\" (did you mean \"emitter\"?)"},
        BadCase{"MultiBadGrid",
                {{"multi.json", multiWith([](json &m) {
                      // Only the latitudes are the wrong way round, 50 down to 10; the longitudes
                      // are in order.
                      m["grid"] = {{"latMinDegrees", 50}, {"latMaxDegrees", 10}, {"lonMinDegrees", 20},
                                   {"lonMaxDegrees", 70}};
                  })}},
                {"fix", "--multi", "multi.json"}, kBadInput,
                "multi.json: field \"grid.latMinDegrees\" must not exceed \"grid.latMaxDegrees\""},
        BadCase{"DemoOutputDirIsAFile", {{"taken", kPrevious}}, {"demo", "--output-dir", "taken"}, kBadInput,
                "--output-dir taken: is not a folder"},
        BadCase{"NoSuchFile", {}, {"fix", "missing.json"}, kFailure,
                "missing.json: cannot be read: No such file or directory"},
        BadCase{"InputIsAFolder", {}, {"fix", "."}, kFailure, ".: cannot be read: Is a directory"},
        BadCase{"StandardInputClosed", {}, {"fix", "-"}, kFailure, "stdin: cannot be read: Bad file descriptor",
                std::nullopt},
        BadCase{"OutputFolderMissing", {{"geometry.json", scenarioWith([](json &) {})}},
                {"simulate", "geometry.json", "-o", "no/such/folder/out.json"}, kFailure,
                "no/such/folder/out.json: cannot be written: "}),
    [](const auto &info) { return std::string(info.param.name); });

// The Earth's rotation (WGS-84), rad/s: an inertial velocity is the Earth-fixed one plus omega x r.
constexpr double kEarthRotationRadiansPerSecond = 7.2921151467e-5;

// A mistake in a copy of an example, scenario.json, read by command (its
// first word, then the file, then the rest). Each message begins a line of
// standard error, in order: the library's finding (TwoStar_CHECK) with the
// field it concerns.
BadCase mistake(const char *name, const char *file, void (*edit)(json &), std::vector<std::string> command,
                std::vector<std::string> messages) {
    // The file goes straight after the subcommand, so {"fix", "--multi", "--format", "text"}
    // becomes fix scenario.json --multi --format text. The command must therefore hold at least
    // its first word.
    command.insert(command.begin() + 1, "scenario.json");
    // Each finding is expected with the file's name in front, even the one about --emitter, which
    // is an option and not a field of the file.
    for (std::string &m : messages) m = "scenario.json: " + m;
    // Copied before the erase below, which moves the other messages down by one place. At least
    // one message must be given. The first becomes the case's message and the others its
    // laterMessages, to be found in the same order.
    const std::string first = messages.front();
    messages.erase(messages.begin());
    // The empty text is the standard input, written out here only because laterMessages follows it
    // in the struct.
    return {name, {{"scenario.json", exampleWith(file, edit)}}, command, kBadInput, first, "", messages};
}

// Changes the satellite in place: x is a reference into the array. A position 42164000 m from the
// Earth's centre becomes 42164, still read as metres, and that is the distance the first message
// quotes.
void toKilometres(json &sat) {
    for (json &x : sat["positionMeters"]) x = x.get<double>() / 1000;
}

// An analyst's first mistakes. Each gives a confident wrong fix or none at
// all, and each is found before the fix, named by its field, in the
// library's own words.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadInput,
    ::testing::Values(
        mistake("SatellitePositionsInKilometres", "europe.json",
                [](json &s) {
                    // Both satellites are changed, so a finding is expected for each: the check
                    // must not stop at the first.
                    toKilometres(s["sat1"]);
                    toKilometres(s["sat2"]);
                },
                {"fix"},
                {"field \"sat1.positionMeters\": Satellite positions in metres expected: satellite 1 lies 42164 m",
                 "field \"sat2.positionMeters\": Satellite positions in metres expected: "}),
        mistake("TimeDifferencesInMicroseconds", "europe.json",
                [](json &s) {
                    // Both values grow by the same factor, and so does their difference, the
                    // quantity that is checked: 0.0001 s would become 100 s. The message names
                    // both fields because a difference alone does not tell which of the two is
                    // wrong.
                    for (const char *key : {"dtoTargetSeconds", "dtoRefSeconds"})
                        s["measurements"][key] = s["measurements"][key].get<double>() * 1e6;
                },
                {"fix"},
                {"fields \"measurements.dtoTargetSeconds\" and \"measurements.dtoRefSeconds\": A time difference "
                 "dtoTarget - dtoRef no emitter on the Earth can give: "}),
        mistake("CarriersInMegahertz", "europe.json",
                [](json &s) {
                    // value refers to the carrier inside the document, so the assignment changes
                    // it there. All the carriers are divided: 14.25 GHz becomes 14250, below the
                    // 1e6 Hz that the message gives as the limit, and four findings are expected
                    // in a fixed order.
                    for (auto &[key, value] : s["carriers"].items()) value = value.get<double>() / 1e6;
                },
                {"lines", "--format", "kml"},
                {"field \"carriers.fUpTargetHertz\": Carriers in hertz expected: the target's uplink carrier "
                 "fUpTarget is 14250 Hz, below 1e6 Hz; as megahertz",
                 "field \"carriers.fDownTargetHertz\": Carriers in hertz expected: ",
                 "field \"carriers.fUpRefHertz\": Carriers in hertz expected: ",
                 "field \"carriers.fDownRefHertz\": Carriers in hertz expected: "}),
        mistake("InertialVelocities", "europe.json",
                [](json &s) {
                    // Turns Earth-fixed velocities into inertial ones by adding omega x r, which
                    // is (-omega y, omega x, 0) for a rotation about the z axis; the third
                    // component stays as it is.
                    for (const char *sat : {"sat1", "sat2"}) {
                        const json &r = s[sat]["positionMeters"];
                        json &v = s[sat]["velocityMetersPerSecond"];
                        // The list in braces is complete before it is assigned to v, so both new
                        // components are worked out from the old velocity. For a satellite at rest
                        // on the x axis, 42164000 m out, the result is about (0, 3075, 0) m/s.
                        v = {v[0].get<double>() - kEarthRotationRadiansPerSecond * r[1].get<double>(),
                             v[1].get<double>() + kEarthRotationRadiansPerSecond * r[0].get<double>(), v[2]};
                    }
                },
                {"fix"},
                {"field \"sat1.velocityMetersPerSecond\": Earth-fixed satellite velocities expected: ",
                 "field \"sat2.velocityMetersPerSecond\": Earth-fixed satellite velocities expected: "}),
        // A reference site at 85°E 20°N, far in longitude from the satellites at 10°E and 13°E, written swapped.
        mistake("LongitudeAndLatitudeSwappedFarFromTheSatellites", "europe.json",
                [](json &s) { s["refSite"] = {{"lonDegrees", 20}, {"latDegrees", 85}, {"heightMeters", 10}}; },
                {"plot", "-o", "map.png"},
                {"field \"refSite\": No signal passes between a site and a satellite below its horizon: seen from the "
                 "reference site, satellite 1 stands at -",
                 "field \"refSite\": No signal passes between a site and a satellite below its horizon: seen from the "
                 "reference site, satellite 2 stands at -"}),
        mistake("SimulatedEmitterSeesNoSatellite", "europe-geometry.json",
                [](json &s) { s["emitter"]["lonDegrees"] = 150; },
                {"simulate", "-o", "out.json"},
                {"field \"emitter\": No signal passes between a site and a satellite below its horizon: seen from "
                 "the emitter, satellite 1 stands at -"}),
        mistake("EmitterOptionSeesNoSatellite", "europe-geometry.json", [](json &) {},
                {"simulate", "--emitter", "150,0,0", "-o", "out.json"},
                {"--emitter: No signal passes between a site and a satellite below its horizon: seen from the "
                 "emitter, satellite 1 stands at -"}),
        mistake("LatitudePastAPole", "europe.json", [](json &s) { s["station1"]["latDegrees"] = 95; }, {"fix"},
                {"field \"station1.latDegrees\": Latitudes within -90 .. 90 degrees expected: station 1's latitude "
                 "is 95 degrees, beyond 90 degrees"}),
        mistake("NegativeDeviation", "two-solutions.json",
                [](json &s) { s["standardDeviations"]["satPositionMeters"] = -1; }, {"fix"},
                {"field \"standardDeviations\": Standard deviations must be finite and not negative: "}),
        mistake("OneOfManyScenariosInKilometres", "multi.json", [](json &m) { toKilometres(m["scenarios"][3]["sat2"]); },
                {"fix", "--multi", "--format", "text"},
                {"field \"scenarios[3].sat2.positionMeters\": Satellite positions in metres expected: "})),
    [](const auto &info) { return std::string(info.param.name); });

// Satellites given by their orbit: the fault named with its field, and the
// line of the elements or the ephemeris file.
std::string tleScenarioWith(void (*edit)(json &)) { return exampleWith("geostationary-tle.json", edit); }

const std::string kShortOem =
    "CCSDS_OEM_VERS = 2.0\nCREATION_DATE = 2026-12-24T00:00:00\nORIGINATOR = TESTS\nMETA_START\nOBJECT_NAME = SAT\n"
    "OBJECT_ID = 2015-001A\nCENTER_NAME = EARTH\nREF_FRAME = ITRF\nTIME_SYSTEM = UTC\n"
    "START_TIME = 2026-12-24T00:00:00\nSTOP_TIME = 2026-12-24T00:03:00\nINTERPOLATION_DEGREE = 2\nMETA_STOP\n"
    "2026-12-24T00:00:00 42164 0 0 0 0 0\n2026-12-24T00:02:00 42164 1 0 0 0 0\n2026-12-24T00:01:00 42164 2 0 0 0 0\n";

// Its first two states alone, through which a line passes.
std::string twoStateOem() {
    // Cuts the text where the last state's line begins, which leaves the states at 00:00 and
    // 00:02, in order.
    std::string text = kShortOem.substr(0, kShortOem.rfind("2026-12-24T00:01"));
    // A polynomial of degree 2 needs three states, so with two left the degree must come down to
    // 1. The 10 is the length of the text replaced.
    text.replace(text.find("DEGREE = 2"), 10, "DEGREE = 1");
    // STOP_TIME still says 00:03:00, but the last state is at 00:02:00. The instant 00:02:30 that
    // OrbitOutsideTheEphemeris asks for is thus before the stated stop and yet expected to be
    // outside the span.
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, BadInput,
    ::testing::Values(
        BadCase{"ElementsWithoutEpoch", {{"scenario.json", tleScenarioWith([](json &s) { s.erase("epochUtc"); })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"sat1.tle\" needs the instant of the measurement: give \"epochUtc\""},
        BadCase{"EpochNotIso", {{"scenario.json", tleScenarioWith([](json &s) { s["epochUtc"] = "24.12.2026 12:00"; })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"epochUtc\" must be an instant of UTC in ISO 8601, such as \"2026-12-24T12:00:00Z\""},
        BadCase{"ElementsWithBadChecksum",
                {{"scenario.json", tleScenarioWith([](json &s) {
                      std::string line = s["sat2"]["tle"][1];
                      // Puts a 7 there, or an 8 where a 7 already stands, so the character changes
                      // in any case. The checksum is the sum of the digits modulo 10, with a minus
                      // sign counted as 1 and other characters as 0, and this change always alters
                      // it: a point turned into a 7 adds 7.
                      line[20] = line[20] == '7' ? '8' : '7';
                      s["sat2"]["tle"][1] = line;
                  })}},
                {"fix", "scenario.json"}, kBadInput, "scenario.json: field \"sat2.tle\": line 2"},
        BadCase{"EpochFarFromTheElements",
                {{"scenario.json", tleScenarioWith([](json &s) { s["epochUtc"] = "2027-03-01T00:00:00Z"; })}},
                {"fix", "scenario.json"}, kBadInput,
                "scenario.json: field \"sat1.tle\": the instant lies more than 30 days from the elements' epoch"},
        BadCase{"EpochBefore1957",
                {{"scenario.json", tleScenarioWith([](json &s) { s["epochUtc"] = "1956-12-31T23:59:59Z"; })}},
                {"fix", "scenario.json"}, kBadInput, "scenario.json: field \"sat1.tle\": the instant lies before 1957"},
        BadCase{"EphemerisUnsorted",
                {{"eph.oem", kShortOem},
                 {"scenario.json", tleScenarioWith([](json &s) { s["sat1"] = {{"ephemerisFile", "eph.oem"}}; })}},
                {"fix", "scenario.json"}, kBadInput,
                "field \"sat1.ephemerisFile\": eph.oem: line 16: epoch 2026-12-24T00:01:00 is not after the state before it"},
        BadCase{"EphemerisMissing",
                {{"scenario.json", tleScenarioWith([](json &s) { s["sat1"] = {{"ephemerisFile", "none.oem"}}; })}},
                {"fix", "scenario.json"}, kBadInput, "field \"sat1.ephemerisFile\": none.oem: cannot be read"},
        BadCase{"OrbitFileWithBadLine",
                {{"sats.tle", "GEOSAT\n1 41001U 15002A   26358.25000000  .00000010  00000-0  00000-0 0  9996\n"
                              "2 41001   0.0250  80.0000 0001500  90.0000  22.7667  1.00273800 3000\n"}},
                {"orbit", "sats.tle", "--at", "2026-12-24T12:00:00Z"}, kBadInput,
                "sats.tle:3: line 2"},
        BadCase{"OrbitWithoutInstant", {{"sats.tle", readFile(example("../orbits/geo-pair.tle"))}},
                {"orbit", "sats.tle"}, kBadInput, "orbit: give --at, or --from and --to (with --step)"},
        BadCase{"OrbitOutsideTheEphemeris", {{"eph.oem", twoStateOem()}},
                {"orbit", "eph.oem", "--at", "2026-12-24T00:02:30Z"}, kBadInput,
                "eph.oem: at 2026-12-24T00:02:30Z: the instant lies outside the span of the ephemeris"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twostar::tool_test
