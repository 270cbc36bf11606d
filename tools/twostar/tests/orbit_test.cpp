// Satellites from their orbits through the tool: twostar orbit's states are
// the library's, a scenario of elements fixes as the same scenario with the
// states it reports, and a campaign gives its satellites once.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"
#include "twostar.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

const std::filesystem::path kOrbits = example("../orbits/geo-pair.tle");
constexpr double kChristmasNoon = 1798113600;  // 2026-12-24T12:00:00Z

std::vector<std::string> elementLines() {
    std::vector<std::string> lines;
    for (const std::string &line : linesOf(readFile(kOrbits)))
        if (line.starts_with("1 ") || line.starts_with("2 ")) lines.push_back(line);
    return lines;
}

TEST(Orbit, StatesAreTheLibrarysAtEachInstantOfTheSpan) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"orbit", kOrbits.string(), "--from", "2026-12-24T12:00:00Z", "--to",
                                                 "2026-12-24T12:10:30Z", "--step", "300", "--dut1", "0.07"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    const std::vector<std::string> lines = elementLines();
    ASSERT_EQ(out["satellites"].size(), 2u);
    for (std::size_t sat = 0; sat < 2; ++sat) {
        const json &states = out["satellites"][sat]["states"];
        EXPECT_EQ(out["satellites"][sat]["name"], sat == 0 ? "GEOSAT 10E" : "GEOSAT 13E");
        ASSERT_EQ(states.size(), 3u);  // 12:00, 12:05, 12:10
        for (std::size_t i = 0; i < states.size(); ++i) {
            const double at = kChristmasNoon + 300.0 * static_cast<double>(i);
            const EarthOrientation orientation = {0.07, 0, 0};
            OrbitState expected;
            TwoStar_TLE(lines[2 * sat].c_str(), lines[2 * sat + 1].c_str(), &at, 1, &orientation, &expected);
            EXPECT_EQ(states[i]["positionMeters"][0].get<double>(), expected.state.x);
            EXPECT_EQ(states[i]["velocityMetersPerSecond"][2].get<double>(), expected.state.vz);
        }
        EXPECT_EQ(states[2]["epochUtc"], "2026-12-24T12:10:00Z");
    }
    const ToolRun text = runTool(scratch.path(), {"orbit", kOrbits.string(), "--at", "2026-358T12:00:00Z", "--format",
                                                  "text"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(countOf(text.out, "2026-12-24T12:00:00Z"), 2) << text.out;
}

// The demo's geostationary pair as elements: fixing it, and fixing the same
// scenario with the states its report shows in place of the elements, give
// one position.
TEST(OrbitScenario, FixesAsTheStateVectorsItReports) {
    Scratch scratch;
    const ToolRun byElements = runTool(scratch.path(), {"fix", example("geostationary-tle.json").string()});
    ASSERT_EQ(byElements.exitCode, 0) << byElements.err;
    const json report = json::parse(byElements.out);
    EXPECT_EQ(report["satellites"]["epochUtc"], "2026-12-24T12:00:00Z");
    EXPECT_EQ(report["satellites"]["sat1"]["from"], "tle");
    json scenario = json::parse(readFile(example("geostationary-tle.json")));
    for (const char *sat : {"sat1", "sat2"}) {
        const json &used = report["satellites"][sat];
        scenario[sat] = {{"positionMeters", used["positionMeters"]},
                         {"velocityMetersPerSecond", used["velocityMetersPerSecond"]}};
    }
    writeFile(scratch / "states.json", scenario.dump(2));
    const ToolRun byStates = runTool(scratch.path(), {"fix", "states.json"});
    ASSERT_EQ(byStates.exitCode, 0) << byStates.err;
    const json stateReport = json::parse(byStates.out);
    EXPECT_EQ(stateReport["primary"], report["primary"]);
    EXPECT_FALSE(stateReport.contains("satellites"));
    // Its measurements were simulated at the elements' states with 20 ns and 0.01 Hz of noise.
    EXPECT_NEAR(report["primary"]["latDegrees"].get<double>(), 41.5, 0.2);
    EXPECT_NEAR(report["primary"]["lonDegrees"].get<double>(), 24.0, 0.2);
}

// The campaign names its satellites once; each measurement is at its epoch.
TEST(OrbitScenario, ACampaignGivesEachMeasurementItsOwnEpoch) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"fix", "--multi", example("campaign-tle.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    ASSERT_EQ(out["fits"].size(), 7u);
    EXPECT_EQ(out["fits"][6]["satellites"]["epochUtc"], "2026-12-24T15:00:00Z");
    EXPECT_NE(out["fits"][6]["satellites"]["sat1"]["positionMeters"], out["fits"][0]["satellites"]["sat1"]["positionMeters"]);
    // Seven hours of drift at 20 ns and 0.01 Hz: the combined fix within 2 km of the emitter.
    EXPECT_LT(out["distanceFromEmitterMeters"].get<double>(), 2000) << run.out.substr(0, 400);
    // The same measurements all taken at the first epoch do not fit together:
    // the satellites have moved between them.
    json campaign = json::parse(readFile(example("campaign-tle.json")));
    for (json &s : campaign["scenarios"]) s["epochUtc"] = "2026-12-24T09:00:00Z";
    writeFile(scratch / "one-epoch.json", campaign.dump(2));
    const ToolRun wrong = runTool(scratch.path(), {"fix", "--multi", "one-epoch.json"});
    ASSERT_EQ(wrong.exitCode, 0) << wrong.err;
    EXPECT_GT(json::parse(wrong.out)["outliers"].get<int>(), 0);
    EXPECT_GT(json::parse(wrong.out)["distanceFromEmitterMeters"].get<double>(), 100000);
}

double metresApart(const json &a, const json &b) {
    constexpr double kMetresPerDegree = 111195.0;  // of latitude, and of longitude at the equator
    const double lat = a["latDegrees"].get<double>() * 3.14159265358979323846 / 180;
    return std::hypot((a["latDegrees"].get<double>() - b["latDegrees"].get<double>()) * kMetresPerDegree,
                      (a["lonDegrees"].get<double>() - b["lonDegrees"].get<double>()) * kMetresPerDegree * std::cos(lat));
}

double vectorApart(const json &a, const json &b) {
    return std::hypot(a[0].get<double>() - b[0].get<double>(), a[1].get<double>() - b[1].get<double>(),
                      a[2].get<double>() - b[2].get<double>());
}

// The demo's measurements with its satellites as elements fitted to its
// state vectors (to the lines' precision): the fix moves by no more than
// the 1-sigma ellipse of state errors as large as the states differ.
TEST(OrbitScenario, TheDemoAsElementsFixesWithinItsStatesDifference) {
    Scratch scratch;
    ASSERT_EQ(runTool(scratch.path(), {"demo", "--output-dir", "demo"}).exitCode, 0);
    json byStates = json::parse(readFile(scratch / "demo" / "demo.json"));
    const json byElements = json::parse(readFile(example("demo-tle.json")));
    EXPECT_EQ(byElements["measurements"], byStates["measurements"]);
    const ToolRun states = runTool(scratch.path(), {"fix", "demo/demo.json"});
    const ToolRun elements = runTool(scratch.path(), {"fix", example("demo-tle.json").string()});
    ASSERT_EQ(states.exitCode, 0) << states.err;
    ASSERT_EQ(elements.exitCode, 0) << elements.err;
    const json used = json::parse(elements.out)["satellites"];
    double position = 0, velocity = 0;
    for (const char *sat : {"sat1", "sat2"}) {
        position = std::max(position, vectorApart(used[sat]["positionMeters"], byStates[sat]["positionMeters"]));
        velocity = std::max(velocity, vectorApart(used[sat]["velocityMetersPerSecond"],
                                                  byStates[sat]["velocityMetersPerSecond"]));
    }
    EXPECT_LT(position, 200);  // the lines' last digits: 1e-4 degrees is 74 m at geostationary distance
    EXPECT_LT(velocity, 0.01);
    byStates["standardDeviations"] = {{"timeDifferenceSeconds", 0}, {"frequencyDifferenceHertz", 0},
                                      {"satPositionMeters", position}, {"satVelocityMetersPerSecond", velocity}};
    writeFile(scratch / "state-errors.json", byStates.dump());
    const ToolRun spread = runTool(scratch.path(), {"fix", "state-errors.json"});
    ASSERT_EQ(spread.exitCode, 0) << spread.err;
    const double semiMajor = json::parse(spread.out)["quality"]["primary"]["semiMajorMeters"].get<double>();
    const double apart = metresApart(json::parse(states.out)["primary"], json::parse(elements.out)["primary"]);
    EXPECT_LT(apart, semiMajor);
    std::printf("demo as elements: states %.1f m and %.4f m/s apart, fixes %.1f m apart, 1-sigma %.1f m\n", position,
                velocity, apart, semiMajor);
}

}  // namespace
}  // namespace twostar::tool_test
