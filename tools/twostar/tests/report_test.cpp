// What twostar fix reports beyond the points: ellipses at a chosen
// confidence, a secondary that is the primary again, CSV rows, and scenario
// files with the deprecated names of the deviations.
#include <cmath>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "library_scenario.h"
#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

// Runs the same scenario at the default confidence and at 95 %, then works from the ratio k of the
// two semi-major axes instead of from stored lengths. At 0.95, k is sqrt(-2 ln 0.05), about 2.448;
// at 0.99 it is about 3.035.
TEST(Report, ConfidenceScalesTheSemiAxes) {
    Scratch scratch;
    const ToolRun sigma = runTool(scratch.path(), {"fix", example("two-solutions.json")});
    const ToolRun wide = runTool(scratch.path(), {"fix", example("two-solutions.json"), "--confidence", "0.95"});
    ASSERT_EQ(sigma.exitCode, 0) << sigma.err;
    ASSERT_EQ(wide.exitCode, 0) << wide.err;
    const json sigmaReport = json::parse(sigma.out), wideReport = json::parse(wide.out);
    for (const char *solution : {"primary", "secondary"}) {
        SCOPED_TRACE(solution);
        const json &a = sigmaReport.at("quality").at(solution), &b = wideReport.at("quality").at(solution);
        // The default ellipse has k = 1, so its confidence is 1 - exp(-1/2), about 0.393, and not
        // the 0.683 known from one dimension.
        EXPECT_NEAR(a.at("confidence").get<double>(), 1 - std::exp(-0.5), 1e-15) << "the 1-sigma ellipse";
        EXPECT_EQ(b.at("confidence"), 0.95);
        // A two-dimensional normal error falls within k times its 1-sigma ellipse with probability 1 - exp(-k²/2).
        const double k = b.at("semiMajorMeters").get<double>() / a.at("semiMajorMeters").get<double>();
        EXPECT_NEAR(1 - std::exp(-k * k / 2), 0.95, 1e-12);
        // Both axes have to grow by the same k; otherwise the ellipse would change its shape along
        // with its size.
        EXPECT_NEAR(b.at("semiMinorMeters").get<double>() / a.at("semiMinorMeters").get<double>(), k, 1e-12);
        // The 50 % radius and the bearing do not depend on the chosen confidence, so they have to
        // come out exactly equal in both runs.
        EXPECT_EQ(b.at("cep50Meters"), a.at("cep50Meters"));
        EXPECT_EQ(b.at("majorAxisBearingDegrees"), a.at("majorAxisBearingDegrees"));
    }
    const ToolRun text = runTool(scratch.path(), {"fix", example("two-solutions.json"), "--format", "text",
                                                  "--confidence", "0.95"});
    // The leading newline ties the words to the start of an indented line, and the count of 2
    // stands for one ellipse line under each solution.
    EXPECT_EQ(countOf(text.out, "\n  95% ellipse  semi-axes "), 2) << text.out;

    const ToolRun multi = runTool(scratch.path(), {"fix", "--multi", example("multi.json"), "--confidence", "0.99"});
    const ToolRun multiSigma = runTool(scratch.path(), {"fix", "--multi", example("multi.json")});
    ASSERT_EQ(multi.exitCode, 0) << multi.err;
    const json e99 = json::parse(multi.out).at("ellipse"), e1 = json::parse(multiSigma.out).at("ellipse");
    // The combined fix holds one ellipse directly under "ellipse", not a block for each solution,
    // and the same relation between k and the confidence applies to it.
    const double k = e99.at("semiMajorMeters").get<double>() / e1.at("semiMajorMeters").get<double>();
    EXPECT_NEAR(1 - std::exp(-k * k / 2), 0.99, 1e-12);
}

// Each mask goes through the tool and through libraryReport, and the two must agree on points,
// statuses and exit code. The table adds the words that the text report has to show.
TEST(Report, ElevationMaskMakesSolutionsNotVisible) {
    // The example's solutions: the emitter at 41.4°N, seeing the satellites
    // at 41.5° and 41.9°, and the second crossing at 8.2°N, at 78.2° and 79.8°.
    Scratch scratch;
    const LibraryScenario s = fromFile(example("two-solutions.json"));
    // The masks are picked between the angles: 41.7 hides satellite 1 at 41.5° but not satellite 2
    // at 41.9°, 50 hides both at the emitter but neither at the second crossing, and 80 is above
    // 79.8°, so that no solution is left and the exit code is 3.
    const struct {
        double mask;
        int exitCode;
        const char *notVisible;  // the status line's words on the solution not visible; null: none
    } cases[] = {
        {0, 0, nullptr},
        {41.7, 0, "not visible (satellite 1 stands at 41.5° there, below the elevation mask of 41.7°)"},
        {50, 0, "not visible (satellites 1 and 2 stand at 41.5° and 41.9° there, below the elevation mask of 50°)"},
        {80, 3, "not visible (satellites 1 and 2 stand at 78.2° and 79.8° there, below the elevation mask of 80°)"},
    };
    for (const auto &c : cases) {
        char mask[16];
        // The option is text, so %g must give digits that read back as the same double, as "41.7"
        // does; the comparison with the report's elevationMaskDegrees is exact.
        std::snprintf(mask, sizeof mask, "%g", c.mask);
        SCOPED_TRACE(mask);
        const FixReport expected = libraryReport(s, c.mask);
        const ToolRun run = runTool(scratch.path(), {"fix", example("two-solutions.json"), "--elevation-mask", mask});
        EXPECT_EQ(run.exitCode, c.exitCode) << "3: no solution the satellites see\n" << run.err;
        const json result = json::parse(run.out);
        for (const auto &[name, solution] :
             {std::pair{"primary", expected.primary}, std::pair{"secondary", expected.secondary}}) {
            // A solution that is not visible keeps its coordinates in the report, so latDegrees
            // can be read even at the mask of 80°, where the exit code is 3.
            EXPECT_EQ(result.at(name).at("latDegrees").get<double>(), solution.point.lat) << name;
            EXPECT_EQ(result.at("solutions").at(name).at("status"), TwoStar_NAME(TWOSTAR_STATUS_FIX, solution.status));
        }
        EXPECT_EQ(result.at("searched").at("elevationMaskDegrees").get<double>(), c.mask);
        // The advice comes with exit code 3 alone; a run that has a visible primary must not carry
        // it, even when its secondary is hidden.
        EXPECT_EQ(result.contains("advice"), c.exitCode == 3);
        const ToolRun text = runTool(scratch.path(), {"fix", example("two-solutions.json"), "--elevation-mask", mask,
                                                      "--format", "text"});
        // At 80° both solutions are hidden, but their status lines give different angles, so the
        // words expected here still occur once.
        if (c.notVisible)
            EXPECT_EQ(countOf(text.out, std::string("\n  status       ") + c.notVisible + " after "), 1) << text.out;
        else
            EXPECT_EQ(countOf(text.out, "not visible"), 0) << text.out;
    }
    // Above the mask of 41.7° the second crossing is the primary, the emitter's the secondary.
    EXPECT_EQ(libraryReport(s, 41.7).secondary.status, TWOSTAR_FIX_NOT_VISIBLE);
    EXPECT_EQ(libraryReport(s, 41.7).primary.point.lat, libraryReport(s).secondary.point.lat);
}

// Builds the case with simulate, confirms through the library that the secondary has collapsed
// onto the primary, and then checks how the JSON and text reports say so.
TEST(Report, SecondaryAtThePrimaryIsNoSecondSolution) {
    // With these drifts both refinements settle on the emitter's crossing.
    Scratch scratch;
    json geometry = json::parse(readFile(example("europe-geometry.json")));
    // Without a search area the fix takes the standard grid, whose longitudes 0..150 hold the
    // emitter at 10.3°.
    geometry.erase("searchArea");
    geometry["sat1"]["velocityMetersPerSecond"] = {-1.7, 2.3, -0.5};
    geometry["sat2"]["velocityMetersPerSecond"] = {1.3, -2.8, -0.8};
    geometry["emitter"] = {{"lonDegrees", 10.3}, {"latDegrees", 20.6}, {"heightMeters", 0}};
    geometry["standardDeviations"] = {{"timeDifferenceSeconds", 2e-8}, {"frequencyDifferenceHertz", 0.01}};
    writeFile(scratch / "geometry.json", geometry.dump());
    ASSERT_EQ(runTool(scratch.path(), {"simulate", "geometry.json", "-o", "same.json"}).exitCode, 0);
    const FixReport library = libraryReport(fromFile(scratch / "same.json"));
    // Guards the fixture: if a change in the refinement made the two results differ, the test
    // stops here instead of failing on the wording of the reports.
    ASSERT_EQ(library.secondary.status, TWOSTAR_FIX_SAME_AS_PRIMARY) << "the scenario no longer refines twice onto one point";

    const ToolRun run = runTool(scratch.path(), {"fix", "same.json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json result = json::parse(run.out);
    EXPECT_TRUE(result.at("primary").is_object());
    EXPECT_TRUE(result.at("secondary").is_null());
    EXPECT_TRUE(result.at("quality").at("secondary").is_null());
    // The whole object is compared, so an additional key fails too. The number of passes is taken
    // from the library, since the secondary was refined although it has no point of its own. The
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(result.at("solutions").at("secondary"),
              (json{{"status", "sameAsPrimary"}, {"tdoaResidualMeters", nullptr}, {"fdoaResidualHertz", nullptr},
                    {"passes", library.secondary.passes}}));
    const ToolRun text = runTool(scratch.path(), {"fix", "same.json", "--format", "text"});
    EXPECT_EQ(countOf(text.out, "\nsecondary fix  none\n  status       the same point as the primary\n"), 1) << text.out;
    EXPECT_EQ(countOf(text.out, "searched"), 0) << "the grid held the secondary: it is the primary\n" << text.out;
}

// Splits at each comma and knows nothing of quotes, so a row whose id holds a comma must have the
// id cut off first. "a,,b," gives "a", "", "b" and "".
std::vector<std::string> fieldsOf(const std::string &row) {
    std::vector<std::string> fields;
    std::istringstream stream(row);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    // getline reports no field after a final comma. Without this line a row with an empty last
    // column would come out one field short.
    if (!row.empty() && row.back() == ',') fields.push_back("");
    return fields;
}

// Compares the two CSV rows of one scenario with the library's numbers, using an id that needs
// quoting, and then looks for the same id in the JSON and text reports.
TEST(Report, CsvRowsHoldTheLibrarysNumbers) {
    Scratch scratch;
    json scenario = json::parse(readFile(example("two-solutions.json")));
    // The id holds both a quote and a comma, the two characters that force a CSV field into
    // quotes.
    scenario["id"] = "pass \"7\", east";
    writeFile(scratch / "scenario.json", scenario.dump());
    const ToolRun run = runTool(scratch.path(), {"fix", "scenario.json", "--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream rows(run.out);
    std::string header, primary, secondary, more;
    ASSERT_TRUE(std::getline(rows, header) && std::getline(rows, primary) && std::getline(rows, secondary));
    // One header and one row for each solution is the whole output, so a fourth read must fail.
    EXPECT_FALSE(std::getline(rows, more));
    EXPECT_EQ(header, "id,line,solution,status,latDegrees,lonDegrees,heightMeters,semiMajorMeters,semiMinorMeters,"
                      "majorAxisBearingDegrees,ellipseConfidence,cep50Meters,tdoaResidualMeters,fdoaResidualHertz,"
                      "checks,error");
    // CSV encloses such a field in quotes and doubles the quotes inside it, so "7" becomes ""7"".
    const std::string quotedId = "\"pass \"\"7\"\", east\"";
    const LibraryScenario s = fromJson(scenario);
    const FixReport report = libraryReport(s);
    for (const auto &[row, name, solution] : {std::tuple{primary, "primary", report.primary},
                                              std::tuple{secondary, "secondary", report.secondary}}) {
        SCOPED_TRACE(name);
        // rfind with position 0 tests for a prefix: the id, the input's line number 1, the
        // solution's name and its status.
        ASSERT_EQ(row.rfind(quotedId + ",1," + name + ",found,", 0), 0u) << row;
        // With the id cut off, the rest starts with a comma, so f[0] is empty and the other
        // indexes match the header: f[4] is latDegrees and f[15] is error.
        const std::vector<std::string> f = fieldsOf(row.substr(quotedId.size()));
        ASSERT_EQ(f.size(), 16u) << row;
        EXPECT_NEAR(std::stod(f[4]), solution.point.lat, 5e-10) << "rounded to 1e-9 degrees";
        EXPECT_NEAR(std::stod(f[5]), solution.point.lon, 5e-10);
        // Counts the digits after the point. For "41.123456789" the size is 12 and the point
        // stands at 2, which leaves 9.
        EXPECT_EQ(f[4].size() - f[4].find('.') - 1, 9u) << f[4];
        EXPECT_EQ(std::stod(f[6]), solution.point.height);
        const FixQuality q = libraryQuality(s, solution.point);
        // Unlike the degrees, these columns are not rounded: reading them back must give the very
        // double that the library returned.
        EXPECT_EQ(std::stod(f[7]), q.semiMajor);
        EXPECT_EQ(std::stod(f[8]), q.semiMinor);
        EXPECT_EQ(std::stod(f[9]), q.orientation);
        EXPECT_EQ(std::stod(f[11]), q.cep50);
        EXPECT_EQ(std::stod(f[12]), solution.tdoaResidual);
        EXPECT_EQ(std::stod(f[13]), solution.fdoaResidual);
        EXPECT_EQ(f[14], "") << "no warning of TwoStar_CHECK";
        EXPECT_EQ(f[15], "");
    }
    // The other formats repeat the id as well.
    const ToolRun jsonRun = runTool(scratch.path(), {"fix", "scenario.json"});
    EXPECT_EQ(json::parse(jsonRun.out).at("id"), scenario.at("id"));
    const ToolRun text = runTool(scratch.path(), {"fix", "scenario.json", "--format", "text"});
    // The text report writes the id as a JSON string, with backslashes before the quotes, and not
    // with the doubled quotes of CSV.
    EXPECT_EQ(text.out.rfind("id             \"pass \\\"7\\\", east\"\n", 0), 0u) << text.out;
}

// TwoStar_CHECK's findings on the scenario, each with TwoStar_EXPLAIN's sentence.
std::vector<std::pair<CheckFinding, std::string>> libraryFindings(const json &scenario) {
    const Measurement m = measurementOf(fromJson(scenario));
    CheckFinding findings[TWOSTAR_CHECK_MAX_FINDINGS];
    int count = 0;
    TwoStar_CHECK(&m, nullptr, findings, TWOSTAR_CHECK_MAX_FINDINGS, &count);
    std::vector<std::pair<CheckFinding, std::string>> explained;
    for (int i = 0; i < count; ++i) {
        char sentence[512];
        TwoStar_EXPLAIN(&findings[i], sentence, sizeof sentence);
        explained.push_back({findings[i], sentence});
    }
    return explained;
}

TEST(Report, WarningsOfTheCheckInEveryFormat) {
    // A station's height given as its distance from the Earth's centre: the
    // library warns, and the fix still runs.
    Scratch scratch;
    json scenario = json::parse(readFile(example("two-solutions.json")));
    scenario["station1"]["heightMeters"] = 6.37e6;
    writeFile(scratch / "scenario.json", scenario.dump());
    const auto findings = libraryFindings(scenario);
    // The comparisons of standard error and of the checks list below are exact, so the scenario
    // must give this one finding and no other.
    ASSERT_EQ(findings.size(), 1u);
    ASSERT_EQ(findings[0].first.code, TWOSTAR_CHECK_STATION1_HEIGHT);
    ASSERT_EQ(findings[0].first.severity, TWOSTAR_SEVERITY_WARNING);
    const std::string &sentence = findings[0].second;
    // Standard error and the text report show the finding in this same form, the field's name
    // before the sentence.
    const std::string named = "field \"station1.heightMeters\": " + sentence;

    const ToolRun run = runTool(scratch.path(), {"fix", "scenario.json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "scenario.json: warning: " + named + "\n");
    const json result = json::parse(run.out);
    // The outer braces make a list holding one object. The message there is the bare sentence,
    // since the field's name has its own entry.
    EXPECT_EQ(result.at("checks"), (json{{{"code", "station1Height"}, {"severity", "warning"},
                                          {"fields", {"station1.heightMeters"}}, {"message", sentence}}}));
    EXPECT_TRUE(result.at("primary").is_object());

    const ToolRun text = runTool(scratch.path(), {"fix", "scenario.json", "--format", "text"});
    // Matching through to "primary fix" pins the place of the warning: its line comes directly
    // before the solutions.
    EXPECT_EQ(countOf(text.out, "\nwarning        " + named + "\nprimary fix    "), 1) << text.out;
    const ToolRun csv = runTool(scratch.path(), {"fix", "scenario.json", "--format", "csv"});
    const std::vector<std::string> rows = linesOf(csv.out);
    ASSERT_EQ(rows.size(), 3u) << csv.out;
    // Column 14 is "checks". The finding belongs to the scenario and not to a solution, so both
    // rows repeat its code.
    for (const std::string &row : {rows[1], rows[2]}) EXPECT_EQ(fieldsOf(row).at(14), "station1Height") << row;

    // In a batch each record reports it, and standard error once.
    writeFile(scratch / "batch.jsonl", scenario.dump() + "\n" + scenario.dump() + "\n");
    const ToolRun batch = runTool(scratch.path(), {"fix", "batch.jsonl"});
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(countOf(batch.err, "batch.jsonl:1: warning: " + named + "\n"), 1) << batch.err;
    // The word occurs once in all of standard error, so the second record, with the same finding,
    // adds no line of its own.
    EXPECT_EQ(countOf(batch.err, "warning"), 1) << batch.err;
    for (const std::string &line : linesOf(batch.out)) EXPECT_EQ(json::parse(line).at("checks"), result.at("checks"));

    // The combined fix names the scenario it is about.
    json multi = json::parse(readFile(example("multi.json")));
    // The index counts from 0, so this is the fifth scenario, and the field's name in the reports
    // has to carry the same 4.
    multi["scenarios"][4]["station1"]["heightMeters"] = 6.37e6;
    writeFile(scratch / "multi.json", multi.dump());
    const ToolRun combined = runTool(scratch.path(), {"fix", "--multi", "multi.json"});
    ASSERT_EQ(combined.exitCode, 0) << combined.err;
    const json checks = json::parse(combined.out).at("checks");
    ASSERT_EQ(checks.size(), 1u) << checks;
    EXPECT_EQ(checks[0].at("fields"), json::array({"scenarios[4].station1.heightMeters"}));
    EXPECT_EQ(countOf(combined.err, "multi.json: warning: field \"scenarios[4].station1.heightMeters\": Heights in "
                                    "metres above the ellipsoid expected: "),
              1)
        << combined.err;
}

// Runs one scenario under the deprecated names and again under the current names with converted
// values, and expects identical output. The difference of two independent measurements of
// deviation s has deviation s * sqrt(2), hence the division: 7e-8 becomes about 4.95e-8.
TEST(Scenario, DeprecatedDeviationsAreOfTargetMinusReference) {
    // dtoSeconds d means timeDifferenceSeconds d / sqrt(2): the same fix.
    Scratch scratch;
    const json current = json::parse(readFile(example("two-solutions.json")));
    json deprecated = current;
    // A reference into deprecated, so that the edits below change the document that is written
    // out.
    json &d = deprecated["standardDeviations"];
    d["dtoSeconds"] = 7e-8;
    d["dfoHertz"] = 0.03;
    // The current names have to go, so that the deprecated ones alone supply the two deviations.
    d.erase("timeDifferenceSeconds");
    d.erase("frequencyDifferenceHertz");
    json converted = current;
    converted["standardDeviations"]["timeDifferenceSeconds"] = 7e-8 / std::sqrt(2.0);
    converted["standardDeviations"]["frequencyDifferenceHertz"] = 0.03 / std::sqrt(2.0);
    writeFile(scratch / "deprecated.json", deprecated.dump());
    writeFile(scratch / "converted.json", converted.dump());
    const ToolRun old = runTool(scratch.path(), {"fix", "deprecated.json"});
    const ToolRun now = runTool(scratch.path(), {"fix", "converted.json"});
    ASSERT_EQ(old.exitCode, 0) << old.err;
    ASSERT_EQ(now.exitCode, 0) << now.err;
    // The outputs match to the last character, so the conversion may not cost even a final digit;
    // the warnings go to standard error alone.
    EXPECT_EQ(old.out, now.out);
    EXPECT_EQ(now.err, "");
    EXPECT_EQ(old.err,
              "deprecated.json: warning: field \"standardDeviations.dtoSeconds\" is deprecated (sigma of target minus "
              "reference); write \"timeDifferenceSeconds\" = dtoSeconds / sqrt(2), the sigma of each measured "
              "difference\n"
              "deprecated.json: warning: field \"standardDeviations.dfoHertz\" is deprecated (sigma of target minus "
              "reference); write \"frequencyDifferenceHertz\" = dfoHertz / sqrt(2), the sigma of each measured "
              "difference\n");

    // What the tool writes has the current names only.
    const ToolRun simulated = runTool(scratch.path(), {"simulate", "deprecated.json"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    // The whole block is compared, so the other deviations of the scenario must survive beside the
    // two converted ones.
    EXPECT_EQ(json::parse(simulated.out).at("standardDeviations"), converted.at("standardDeviations"));
}

}  // namespace
}  // namespace twostar::tool_test
