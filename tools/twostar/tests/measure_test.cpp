// From recordings to a fix through the command: simulate --iq, measure, fix,
// and the errors a user meets with recordings that do not go together.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

// Small recordings: both carriers in one pair, a quarter of a second.
const std::vector<std::string> kSmallRecordings = {
    "--sample-rate", "250000", "--samples", "65536", "--target-offset", "-60000", "--reference-offset", "60000",
    "--symbol-rate", "40000", "--reference-symbol-rate", "40000", "--cn0", "55", "--reference-cn0", "55"};

ToolRun simulateIq(const Scratch &scratch, const std::string &base, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"simulate", example("europe-geometry.json").string(), "--iq", base};
    args.insert(args.end(), kSmallRecordings.begin(), kSmallRecordings.end());
    // extra: options with their values, each in place of the small recordings' own
    for (std::size_t i = 0; i + 1 < extra.size(); i += 2) {
        const auto own = std::find(args.begin(), args.end(), extra[i]);
        if (own != args.end()) *(own + 1) = extra[i + 1];
        else args.insert(args.end(), {extra[i], extra[i + 1]});
    }
    return runTool(scratch.path(), args);
}

ToolRun measure(const Scratch &scratch, const std::string &base, const std::string &output,
                std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"measure", example("europe-geometry.json").string(), base + "-1", base + "-2",
                                     "-o", output};
    args.insert(args.end(), extra.begin(), extra.end());
    return runTool(scratch.path(), args);
}

// How far the emitter lies from a fix in units of its 1-sigma ellipse, on a
// sphere of the mean radius (close enough within a few kilometres).
double sigmasFromFix(const json &fix, const json &emitter) {
    constexpr double kRadius = 6371e3, kDegree = std::numbers::pi / 180;
    const json &p = fix.at("primary"), &q = fix.at("quality").at("primary");
    const double lat = p.at("latDegrees").get<double>() * kDegree;
    const double north = (emitter.at("latDegrees").get<double>() - p.at("latDegrees").get<double>()) * kDegree * kRadius;
    const double east = (emitter.at("lonDegrees").get<double>() - p.at("lonDegrees").get<double>()) * kDegree *
                        kRadius * std::cos(lat);
    const double bearing = q.at("majorAxisBearingDegrees").get<double>() * kDegree;
    const double along = north * std::cos(bearing) + east * std::sin(bearing);
    const double across = east * std::cos(bearing) - north * std::sin(bearing);
    return std::hypot(along / q.at("semiMajorMeters").get<double>(), across / q.at("semiMinorMeters").get<double>());
}

// Recordings that start apart, measured, fixed: the fix holds the true
// emitter within its own 3-sigma ellipse, and each measurement its truth
// within 4 of its standard deviations.
TEST(Measure, FixFromRecordingsHoldsTheEmitterWithinThreeSigma) {
    Scratch scratch;
    const ToolRun simulated = simulateIq(scratch, "rec", {"--seed", "11", "--second-start-seconds", "0.0032123"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    const ToolRun measured = measure(scratch, "rec", "measured.json");
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    EXPECT_NE(measured.out.find("aligned        from core:datetime: 803 and 0 samples left out"), std::string::npos)
        << measured.out;

    const json truth = json::parse(readFile(scratch / "rec.truth.json"));
    const json scenario = json::parse(readFile(scratch / "measured.json"));
    const json &sd = scenario.at("standardDeviations");
    const double dtoSigma = sd.at("timeDifferenceSeconds").get<double>();
    const double dfoSigma = sd.at("frequencyDifferenceHertz").get<double>();
    for (const auto &[field, sigma] : {std::pair{"dtoTargetSeconds", dtoSigma}, std::pair{"dfoTargetHertz", dfoSigma},
                                       std::pair{"dtoRefSeconds", dtoSigma}, std::pair{"dfoRefHertz", dfoSigma}}) {
        const double error = scenario["measurements"][field].get<double>() - truth["measurements"][field].get<double>();
        EXPECT_LT(std::abs(error), 4 * sigma) << field << ": off by " << error;
    }

    const ToolRun fixed = runTool(scratch.path(), {"fix", "measured.json"});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    const json fix = json::parse(fixed.out);
    ASSERT_TRUE(fix.at("primary").is_object()) << fixed.out;
    EXPECT_LT(sigmasFromFix(fix, truth.at("emitter")), 3) << fixed.out;
}

// The integer types carry the same signal: measured alike, well within a
// tenth of a standard deviation, after a conversion that shows its progress.
TEST(Measure, IntegerRecordingsMeasureAsFloatOnes) {
    Scratch scratch;
    for (const char *type : {"cf32_le", "ci16_le"})
        ASSERT_EQ(simulateIq(scratch, type, {"--datatype", type}).exitCode, 0) << type;
    ASSERT_EQ(measure(scratch, "cf32_le", "float.json").exitCode, 0);
    // On a terminal, the conversion of the integers shows its progress, to the last sample of both.
    const ToolRun converted =
        runOnTerminal(scratch.path(), {"measure", example("europe-geometry.json").string(), "ci16_le-1", "ci16_le-2",
                                       "-o", "integer.json"});
    ASSERT_EQ(converted.exitCode, 0) << converted.out;
    EXPECT_NE(converted.out.find("] 131072/131072 samples read"), std::string::npos) << converted.out;
    const json a = json::parse(readFile(scratch / "float.json")), b = json::parse(readFile(scratch / "integer.json"));
    const json &sd = a.at("standardDeviations");
    EXPECT_NEAR(a["measurements"]["dtoTargetSeconds"].get<double>(), b["measurements"]["dtoTargetSeconds"].get<double>(),
                0.1 * sd.at("timeDifferenceSeconds").get<double>());
    EXPECT_NEAR(a["measurements"]["dfoRefHertz"].get<double>(), b["measurements"]["dfoRefHertz"].get<double>(),
                0.1 * sd.at("frequencyDifferenceHertz").get<double>());
}

TEST(Measure, SurfaceIsDrawn) {
    Scratch scratch;
    ASSERT_EQ(simulateIq(scratch, "rec").exitCode, 0);
    const ToolRun measured = measure(scratch, "rec", "measured.json", {"--surfaces", "peak"});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    const json surface = json::parse(readFile(scratch / "peak-target.surface.json"));
    EXPECT_LE(surface["surface"]["lags"].get<int>(), 480);
    const ToolRun plotted = runTool(scratch.path(), {"plot", "--surface", "peak-target.surface.json", "-o", "s.png"});
    ASSERT_EQ(plotted.exitCode, 0) << plotted.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "s.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(cairo_image_surface_get_width(png), 600);
    cairo_surface_destroy(png);
}

// Each mistake with its recordings: the exit code of bad input, a message
// naming the file and the field, and no scenario written.
TEST(Measure, RecordingsThatDoNotGoTogetherAreNamed) {
    Scratch scratch;
    ASSERT_EQ(simulateIq(scratch, "rec").exitCode, 0);
    ASSERT_EQ(simulateIq(scratch, "fast", {"--sample-rate", "500000"}).exitCode, 0);
    ASSERT_EQ(simulateIq(scratch, "late", {"--start", "2027-01-02T13:00:00Z"}).exitCode, 0);
    const std::string meta = readFile(scratch / "rec-1.sigmf-meta");
    writeFile(scratch / "nodata-1.sigmf-meta", meta);
    writeFile(scratch / "cut-1.sigmf-meta", meta);
    writeFile(scratch / "cut-1.sigmf-data", readFile(scratch / "rec-1.sigmf-data").substr(0, 1001));
    std::string unknown = meta;
    unknown.replace(unknown.find("cf32_le"), 7, "cf16_le");
    writeFile(scratch / "odd-1.sigmf-meta", unknown);
    struct Case {
        std::vector<std::string> recordings, extra;
        std::string expected;
    };
    const Case cases[] = {
        {{"nodata-1", "rec-2"}, {}, "nodata-1.sigmf-data: the data file of nodata-1.sigmf-meta is missing"},
        {{"cut-1", "rec-2"}, {}, "cut-1.sigmf-data: truncated: 1001 bytes"},
        {{"odd-1", "rec-2"}, {}, "odd-1.sigmf-meta: field \"global\".\"core:datatype\": unknown datatype \"cf16_le\""},
        {{"rec-1", "fast-2"}, {}, "field \"global\".\"core:sample_rate\" differs (250000 and 5e+05 Hz)"},
        {{"rec-1", "late-2.sigmf-meta"}, {}, "rec-1.sigmf-meta and late-2.sigmf-meta do not overlap in time"},
        {{"rec-1", "rec-2"}, {"--target-channel", "100000,60000"}, "--target-channel: the channel 1e+05 Hz +- 30000 Hz lies outside"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"measure", example("europe-geometry.json").string()};
        args.insert(args.end(), c.recordings.begin(), c.recordings.end());
        args.insert(args.end(), {"-o", "out.json"});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = runTool(scratch.path(), args);
        EXPECT_EQ(run.exitCode, 2) << c.expected << "\n" << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scratch / "out.json")) << c.expected;
    }
}

}  // namespace
}  // namespace twostar::tool_test
