// twostar fix --multi: the combined fix of many scenarios, checked against
// TwoStar_MULTIS called on the same records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "library_scenario.h"
#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

// What the library returns for one file; fits has one entry per scenario, in the file's order,
// which is how expectCombinedFix pairs them with the JSON.
struct LibraryMulti {
    MultiFix fix, alternative;
    std::vector<MeasurementFit> fits;
};

// Computes the expected result by calling the library in this process on the records the tool will
// read. The mask must equal the one given to the tool on its command line; zero stands for runs
// without that option.
LibraryMulti libraryMulti(const json &file, double elevationMask = 0) {
    std::vector<Measurement> ms;
    for (const json &scenario : file.at("scenarios")) ms.push_back(measurementOf(fromJson(scenario)));
    std::optional<FixGrid> grid;
    if (file.contains("grid")) {
        // fromJson reads a grid as part of a scenario, so the file's own grid is put into a copy
        // of the first scenario and only the grid is kept from the result.
        json withGrid = file.at("scenarios").at(0);
        withGrid["grid"] = file["grid"];
        grid = fromJson(withGrid).grid;
    }
    const FixSettings settings = {grid.value_or(FixGrid TWOSTAR_STANDARD_GRID), elevationMask};
    // The library writes the fits through a bare pointer, so the vector must have one element per
    // measurement before the call.
    LibraryMulti result{{}, {}, std::vector<MeasurementFit>(ms.size())};
    TwoStar_MULTIS(ms.data(), static_cast<int>(ms.size()), &settings, &result.fix, &result.alternative,
                   result.fits.data());
    return result;
}

// Whether a combined fix's status comes with a position.
bool hasPosition(const MultiFix &f) {
    // A fix that is ambiguous or did not converge still has coordinates, so an alternative with
    // such a status is compared in full; with any other status the JSON must hold null for it.
    return f.status == TWOSTAR_MULTI_OK || f.status == TWOSTAR_MULTI_NOT_CONVERGED || f.status == TWOSTAR_MULTI_AMBIGUOUS;
}

// JSON has no NaN or infinity, so a value that is not finite must appear as null. Finite values
// are compared exactly, which means the tool has to print enough digits for each double to read
// back unchanged.
void expectNumber(const json &actual, double expected) {
    if (std::isfinite(expected))
        EXPECT_EQ(actual.get<double>(), expected);
    else
        EXPECT_TRUE(actual.is_null()) << actual;
}

// Status, position, ellipse and cost: what the fix and the alternative both report.
void expectPosition(const json &actual, const MultiFix &f) {
    EXPECT_EQ(actual.at("status"), TwoStar_NAME(TWOSTAR_STATUS_MULTI, f.status));
    const json &p = actual.at("position");
    // A position is required here: reading a coordinate out of a null would throw and fail the
    // test. Callers therefore check the alternative with hasPosition first.
    EXPECT_EQ(p.at("lonDegrees").get<double>(), f.position.lon);
    EXPECT_EQ(p.at("latDegrees").get<double>(), f.position.lat);
    EXPECT_EQ(p.at("heightMeters").get<double>(), f.position.height);
    const json &e = actual.at("ellipse");
    expectNumber(e.at("semiMajorMeters"), f.semiMajor);
    expectNumber(e.at("semiMinorMeters"), f.semiMinor);
    expectNumber(e.at("majorAxisBearingDegrees"), f.orientation);
    expectNumber(e.at("cep50Meters"), f.cep50);
    expectNumber(actual.at("cost"), f.cost);
}

void expectCombinedFix(const json &actual, const LibraryMulti &expected) {
    const MultiFix &f = expected.fix;
    expectPosition(actual, f);
    if (hasPosition(expected.alternative))
        expectPosition(actual.at("alternative"), expected.alternative);
    else
        EXPECT_TRUE(actual.at("alternative").is_null()) << actual.at("alternative");
    const json &c = actual.at("covarianceSquareMeters");
    expectNumber(c.at("east"), f.covarianceEast);
    expectNumber(c.at("north"), f.covarianceNorth);
    expectNumber(c.at("eastNorth"), f.covarianceEastNorth);
    expectNumber(actual.at("pValue"), f.pValue);
    EXPECT_EQ(actual.at("degreesOfFreedom"), f.degreesOfFreedom);
    EXPECT_EQ(actual.at("outliers"), f.outliers);
    EXPECT_EQ(actual.at("candidates"), f.candidates);
    EXPECT_EQ(actual.at("iterations"), f.iterations);
    const json &fits = actual.at("fits");
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // this function before it reads past the shorter one.
    ASSERT_EQ(fits.size(), expected.fits.size());
    for (std::size_t i = 0; i < fits.size(); ++i) {
        SCOPED_TRACE("scenario " + std::to_string(i));
        const MeasurementFit &m = expected.fits[i];
        expectNumber(fits[i].at("tdoaResidualMeters"), m.tdoaResidual);
        expectNumber(fits[i].at("fdoaResidualHertz"), m.fdoaResidual);
        expectNumber(fits[i].at("tdoaNormalised"), m.tdoaNormalised);
        expectNumber(fits[i].at("fdoaNormalised"), m.fdoaNormalised);
        // The library's flag is a number and the JSON's a boolean; comparing with zero first makes
        // both sides booleans, since a JSON true does not equal a 1.
        EXPECT_EQ(fits[i].at("outlier"), m.outlier != 0);
    }
}

json exampleFile() { return json::parse(readFile(example("multi.json"))); }

// The example as it is, with a grid of its own, and with one scenario's time
// difference pushed ten standard deviations of target minus reference off.
std::vector<std::pair<const char *, json>> multiCases() {
    json withGrid = exampleFile();
    // The grid has to contain the emitter at longitude 43.3 and latitude 20.2, or the search could
    // not be expected to find it.
    withGrid["grid"] = {{"latMinDegrees", 0},   {"latMaxDegrees", 40},     {"lonMinDegrees", 20},
                        {"lonMaxDegrees", 70}, {"tdoaStepDegrees", 0.2}, {"fdoaStepDegrees", 0.5}};
    json withOutlier = exampleFile();
    json &third = withOutlier["scenarios"][2];
    // A difference of two times with equal and independent deviations has sqrt(2) times the
    // deviation of one. With a deviation of 1e-7 s, for example, the push is 10 * 1.414 * 1e-7,
    // about 1.4e-6 s.
    third["measurements"]["dtoTargetSeconds"] =
        third["measurements"]["dtoTargetSeconds"].get<double>() +
        10 * std::sqrt(2.0) * third["standardDeviations"]["timeDifferenceSeconds"].get<double>();
    // The outlier case must stay last, since the text report test takes it with back(), and its
    // name must stay "outlier", which the JSON test looks for.
    return {{"example", exampleFile()}, {"own grid", withGrid}, {"outlier", withOutlier}};
}

TEST(Multi, JsonHoldsTheLibrarysCombinedFix) {
    Scratch scratch;
    for (const auto &[name, file] : multiCases()) {
        SCOPED_TRACE(name);
        writeFile(scratch / "multi.json", file.dump());
        const ToolRun run = runTool(scratch.path(), {"fix", "--multi", "multi.json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json result = json::parse(run.out);
        const LibraryMulti expected = libraryMulti(file);
        // Everything below relies on a single settled position, so the status is required before
        // any number is compared.
        ASSERT_EQ(expected.fix.status, TWOSTAR_MULTI_OK) << "the drift tells the crossings apart";
        expectCombinedFix(result, expected);
        const GeoPoint truth = {43.3, 20.2, 0};
        const json &emitter = file.at("emitter");
        // The distance in the report is only meaningful against this emitter, so the test first
        // makes sure the example still holds it.
        ASSERT_EQ(emitter, (json{{"lonDegrees", truth.lon}, {"latDegrees", truth.lat}, {"heightMeters", truth.height}}));
        // The noise in the measurements keeps the fix off the exact emitter, so a distance of zero
        // would mean that it was not really computed from the fix. The upper bound of three
        // semi-major axes also holds for the case with the outlier.
        EXPECT_GT(result.at("distanceFromEmitterMeters").get<double>(), 0);
        EXPECT_LT(result.at("distanceFromEmitterMeters").get<double>(), 3 * expected.fix.semiMajor);
        // The name is a char pointer, so it is made a string to compare its text and not its
        // address. Cases without the push stop here, as the checks below need a flagged third
        // scenario.
        if (std::string(name) != "outlier") {
            EXPECT_EQ(result.at("outliers"), 0);
            continue;
        }
        // The pushed scenario is flagged, the most off of all, and the set fails the consistency test.
        EXPECT_TRUE(result.at("fits").at(2).at("outlier").get<bool>());
        // The sizes are compared without their signs, as a residual may fall on either side. The
        // third fit is compared with itself too, which is why equality is allowed.
        for (const json &fit : result.at("fits"))
            EXPECT_LE(std::fabs(fit.at("tdoaNormalised").get<double>()),
                      std::fabs(result.at("fits").at(2).at("tdoaNormalised").get<double>()));
        EXPECT_LT(result.at("pValue").get<double>(), 1e-6);
    }
}

TEST(Multi, TextReportShowsTheFixAndEveryScenario) {
    Scratch scratch;
    const json file = multiCases().back().second;  // with an outlier
    writeFile(scratch / "multi.json", file.dump());
    const ToolRun run = runTool(scratch.path(), {"fix", "--multi", "multi.json", "--format", "text"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const LibraryMulti expected = libraryMulti(file);
    const MultiFix &f = expected.fix;
    char line[160];
    // The leading newline ties the match to the start of a line, and the text stops at the comma
    // because the rest of that line is not checked here. The letters N and E are fixed, which
    // suits an emitter north and east of zero.
    std::snprintf(line, sizeof line, "\ncombined fix   %.4f°N %.4f°E from 6 scenarios, ", f.position.lat, f.position.lon);
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
    std::snprintf(line, sizeof line, "\n  consistency  cost %.3g for %d degrees of freedom, p-value %.3g; outliers %d\n",
                  f.cost, f.degreesOfFreedom, f.pValue, f.outliers);
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
    std::snprintf(line, sizeof line, "\n  solve        ok after %d iterations, the best of %d starting points\n",
                  f.iterations, f.candidates);
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
    for (std::size_t i = 0; i < expected.fits.size(); ++i) {
        const MeasurementFit &m = expected.fits[i];
        // The scenario number counts from 1 and is padded to six columns, so "residuals" follows
        // the conversion with no space in the format. The plus flags print a sign on positive
        // values too.
        std::snprintf(line, sizeof line, "\nscenario %-6zuresiduals %+.3g m (%+.2fσ) and %+.3g Hz (%+.2fσ)%s\n", i + 1,
                      m.tdoaResidual, m.tdoaNormalised, m.fdoaResidual, m.fdoaNormalised, m.outlier ? ", outlier" : "");
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
    }
}

// Copies of one scenario, which fit both of its crossings alike however many there are.
json copiesOfOneScenario(int copies) {
    json scenario = json::parse(readFile(example("two-solutions.json")));
    // The emitter is copied out before the loop erases it from the scenario, because the combined
    // file states it once, beside the list.
    const json emitter = scenario.at("emitter");
    for (const char *key : {"emitter", "searchArea", "description"}) scenario.erase(key);
    // The parentheses matter: they ask for the given number of copies, while braces would build a
    // list from the two values.
    return {{"emitter", emitter}, {"scenarios", std::vector<json>(copies, scenario)}};
}

TEST(Multi, AmbiguousScenariosGiveBothPositionsAndNoneToActOn) {
    Scratch scratch;
    const json file = copiesOfOneScenario(3);
    writeFile(scratch / "multi.json", file.dump());
    const LibraryMulti expected = libraryMulti(file);
    ASSERT_EQ(expected.fix.status, TWOSTAR_MULTI_AMBIGUOUS);
    const ToolRun run = runTool(scratch.path(), {"fix", "--multi", "multi.json"});
    // The exit code reports the ambiguity, but the JSON is still complete, so it is parsed and
    // compared like that of a successful run.
    EXPECT_EQ(run.exitCode, 3) << "an ambiguous fix gives no position to act on\n" << run.err;
    const json result = json::parse(run.out);
    expectCombinedFix(result, expected);
    EXPECT_EQ(result.at("alternative").at("status"), "ambiguous");
    // Either crossing may be reported first, so the nearer of the two is the one that has to lie
    // within a metre of the emitter.
    EXPECT_LT(std::min(result.at("distanceFromEmitterMeters").get<double>(),
                       result.at("alternative").at("distanceFromEmitterMeters").get<double>()),
              1.0)
        << "one of the two is the emitter";

    const ToolRun text = runTool(scratch.path(), {"fix", "--multi", "multi.json", "--format", "text"});
    EXPECT_EQ(text.exitCode, 3);
    char line[320];
    const MultiFix &f = expected.fix, &a = expected.alternative;
    std::snprintf(line, sizeof line,
                  "combined fix   ambiguous: a second position fits about as well — the 3 scenarios cannot tell the "
                  "two apart\n  either       %.4f°N %.4f°E, cost %.3g, ",
                  f.position.lat, f.position.lon, f.cost);
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // report begins with the text.
    EXPECT_EQ(text.out.rfind(line, 0), 0u) << "the report's first line\n" << line << " in\n" << text.out;
    std::snprintf(line, sizeof line, "\n  or           %.4f°N %.4f°E, cost %.3g, ", a.position.lat, a.position.lon,
                  a.cost);
    // The second position and the advice must each appear exactly once, which a plain search would
    // not show.
    EXPECT_EQ(countOf(text.out, line), 1) << line << " in\n" << text.out;
    EXPECT_EQ(countOf(text.out, "\n  next         add scenarios measured as the satellites drift"), 1) << text.out;
}

TEST(Multi, ElevationMaskReachesTheCombinedFix) {
    // Above 50° the satellites do not see the emitter's crossing: the other one is left alone.
    Scratch scratch;
    const json file = copiesOfOneScenario(3);
    writeFile(scratch / "multi.json", file.dump());
    const LibraryMulti expected = libraryMulti(file, 50);
    ASSERT_EQ(expected.fix.status, TWOSTAR_MULTI_OK);
    // Without a candidate there is no second position, so expectCombinedFix will require a null
    // alternative.
    ASSERT_EQ(expected.alternative.status, TWOSTAR_MULTI_NO_CANDIDATE);
    const ToolRun run = runTool(scratch.path(), {"fix", "--multi", "multi.json", "--elevation-mask", "50"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const json result = json::parse(run.out);
    expectCombinedFix(result, expected);
    EXPECT_EQ(result.at("elevationMaskDegrees").get<double>(), 50);
    // The run succeeds with status ok although the answer is more than 1000 km off: with a mask of
    // 50, the only crossing left is the wrong one.
    EXPECT_GT(result.at("distanceFromEmitterMeters").get<double>(), 1e6) << "the emitter cannot be seen: not found";
}

TEST(Multi, ExampleIsSimulatedFromItsGeometries) {
    // Each scenario of the example is its geometry simulated with seeded noise
    // of its standard deviations, seeds 1, 2, ... in order.
    Scratch scratch;
    const json file = exampleFile();
    const json &emitter = file.at("emitter");
    // Six decimals are enough for this emitter: 43.3 becomes 43.300000, which reads back as the
    // same double. The order is longitude, latitude, height.
    const std::string at = std::to_string(emitter.at("lonDegrees").get<double>()) + "," +
                           std::to_string(emitter.at("latDegrees").get<double>()) + "," +
                           std::to_string(emitter.at("heightMeters").get<double>());
    for (std::size_t i = 0; i < file.at("scenarios").size(); ++i) {
        SCOPED_TRACE(i);
        json scenario = file["scenarios"][i];
        const json deviations = scenario.at("standardDeviations");
        json geometry = scenario;
        // Taking out the results and their deviations leaves the bare geometry, which goes to the
        // tool on standard input, named by the dash.
        geometry.erase("measurements");
        geometry.erase("standardDeviations");
        // The deviations are written with dump(), which keeps every digit needed; std::to_string
        // would turn a value such as 1e-8 into 0.000000. The seed is the index plus one, so
        // reordering the example's scenarios breaks the match.
        const ToolRun run = runTool(
            scratch.path(),
            {"simulate", "-", "--emitter", at, "--time-bias-seconds", "1.3e-6", "--frequency-bias-hertz", "0.75",
             "--dto-sigma-seconds", json(deviations.at("timeDifferenceSeconds")).dump(), "--dfo-sigma-hertz",
             json(deviations.at("frequencyDifferenceHertz")).dump(), "--seed", std::to_string(i + 1)},
            geometry.dump());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json simulated = json::parse(run.out);
        // The simulation adds the emitter to its output, while the example holds it once for the
        // whole file. With it gone, the two objects must be equal in every field.
        simulated.erase("emitter");
        EXPECT_EQ(simulated, scenario);
    }
}

}  // namespace
}  // namespace twostar::tool_test
