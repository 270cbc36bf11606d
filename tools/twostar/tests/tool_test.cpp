// End-to-end tests of the twostar command: each subcommand on the example
// scenarios, its outputs parsed and checked against the library's results.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "library_scenario.h"
#include "output_parsers.h"
#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

constexpr double kTdoaStep = 0.1, kFdoaStep = 0.3;  // degrees, the library's row spacing
// Tight enough that anti-aliased grey text never passes for the land colour.
constexpr int kExactColour = 8;

int countOf(const std::string &text, const std::string &part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

void expectPoint(const json &actual, const GeoPoint &expected) {
    ASSERT_TRUE(actual.is_object()) << actual;
    EXPECT_EQ(actual.at("lonDegrees").get<double>(), expected.lon);
    EXPECT_EQ(actual.at("latDegrees").get<double>(), expected.lat);
    EXPECT_EQ(actual.at("heightMeters").get<double>(), expected.height);
}

void expectSolution(const json &actual, const GeoPoint &expected) {
    if (expected.lon == 999 && expected.lat == 999 && expected.height == 999)
        EXPECT_TRUE(actual.is_null()) << actual;
    else
        expectPoint(actual, expected);
}

// The branches hold exactly the library's crossings, each branch runs through
// adjacent rows, and no branch takes both crossings of one row.
void expectBranchesOfRows(const std::vector<Branch> &branches, const std::vector<LineRow> &rows, double step) {
    ASSERT_FALSE(rows.empty());
    std::vector<LonLat> points;
    for (const Branch &branch : branches) {
        ASSERT_FALSE(branch.empty());
        for (std::size_t i = 0; i < branch.size(); ++i) {
            points.push_back(branch[i]);
            if (i > 0) {
                const double rise = branch[i].second - branch[i - 1].second;
                EXPECT_GT(rise, 0.5 * step) << "a branch must not join two crossings of one row";
                EXPECT_LT(rise, 1.5 * step) << "a branch must run through adjacent rows";
            }
        }
    }
    std::sort(points.begin(), points.end());
    EXPECT_EQ(points, crossingsOf(rows));
}

// --- fix -------------------------------------------------------------------

TEST(Fix, JsonHoldsTheLibrarysSolutions) {
    Scratch scratch;
    for (const char *name : {"europe.json", "two-solutions.json"}) {
        SCOPED_TRACE(name);
        const ToolRun run = runTool(scratch.path(), {"fix", example(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json result = json::parse(run.out);
        const FixResult expected = libraryFix(fromFile(example(name)));
        expectSolution(result.at("primary"), expected.primary);
        expectSolution(result.at("secondary"), expected.secondary);
        // Noise-free simulated measurements: the primary is the emitter itself.
        EXPECT_LT(result.at("distanceFromEmitterMeters").at("primary").get<double>(), 1.0);
    }
}

TEST(Fix, TextReportShowsBothSolutions) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"fix", example("two-solutions.json"), "--format", "text"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const FixResult expected = libraryFix(fromFile(example("two-solutions.json")));
    ASSERT_NE(expected.secondary.lon, 999) << "the example must keep its second solution";
    const std::pair<const char *, GeoPoint> lines[] = {{"primary fix    ", expected.primary},
                                                        {"secondary fix  ", expected.secondary}};
    for (const auto &[label, p] : lines) {
        char line[96];
        std::snprintf(line, sizeof line, "\n%s%.4f°N %.4f°E, height ", label, p.lat, p.lon);
        EXPECT_EQ(countOf(run.out, line), 1) << line << " in\n" << run.out;
    }
}

// --- batch -----------------------------------------------------------------

TEST(Batch, ResultsMatchOneByOneRunsInInputOrder) {
    Scratch scratch;
    const ToolRun batch = runTool(scratch.path(), {"fix", example("batch.jsonl")});
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(batch.err, "") << "no progress bar when standard error is not a terminal";

    std::istringstream scenarios(readFile(example("batch.jsonl"))), results(batch.out);
    std::string scenario, result;
    std::vector<std::string> distinct;
    int count = 0;
    while (std::getline(scenarios, scenario)) {
        ASSERT_TRUE(std::getline(results, result)) << "one result per scenario";
        const ToolRun single = runTool(scratch.path(), {"fix", "-"}, scenario);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        EXPECT_EQ(json::parse(result), json::parse(single.out)) << "scenario " << count + 1;
        distinct.push_back(result);
        ++count;
    }
    EXPECT_FALSE(std::getline(results, result)) << "no result without a scenario";
    EXPECT_EQ(count, 8);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end())
        << "noisy scenarios give different fixes, so the order is checked";
}

// --- lines -----------------------------------------------------------------

struct LineFormat {
    const char *format;
    LineFile (*parse)(const std::string &);
    bool hasPlaces;
};

void PrintTo(const LineFormat &f, std::ostream *os) { *os << f.format; }

class Lines : public ::testing::TestWithParam<LineFormat> {};

TEST_P(Lines, BranchesHoldTheLibrarysRows) {
    Scratch scratch;
    const LineFormat &f = GetParam();
    const ToolRun run = runTool(scratch.path(), {"lines", example("europe.json"), "--format", f.format, "-o", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const LineFile file = f.parse(readFile(scratch / "out"));
    const LibraryScenario s = fromFile(example("europe.json"));
    ASSERT_EQ(file.lines.size(), 2u);
    expectBranchesOfRows(file.lines.at("time-difference line"), libraryTdoaRows(s), kTdoaStep);
    expectBranchesOfRows(file.lines.at("frequency-difference line"), libraryFdoaRows(s), kFdoaStep);
    if (!f.hasPlaces) return;
    const FixResult fix = libraryFix(s);
    const json emitter = json::parse(readFile(example("europe.json"))).at("emitter");
    const std::map<std::string, LonLat> expected = {{"station 1", {s.station1.lon, s.station1.lat}},
                                                    {"station 2", {s.station2.lon, s.station2.lat}},
                                                    {"reference", {s.refSite.lon, s.refSite.lat}},
                                                    {"true emitter", {emitter.at("lonDegrees"), emitter.at("latDegrees")}},
                                                    {"primary fix", {fix.primary.lon, fix.primary.lat}}};
    EXPECT_EQ(file.places, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, Lines,
                         ::testing::Values(LineFormat{"geojson", parseGeoJson, true},
                                           LineFormat{"kml", parseKml, true}, LineFormat{"csv", parseCsv, false}),
                         [](const auto &info) { return std::string(info.param.format); });

TEST(LinesBranches, RowsWithTwoCrossingsGiveTwoBranches) {
    // With these drifts the frequency-difference line bends back over the
    // area of the fix, so that many rows cross it twice.
    Scratch scratch;
    json geometry = json::parse(readFile(example("europe-geometry.json")));
    geometry["sat1"]["velocityMetersPerSecond"] = {-0.82, -1.37, -0.5};
    geometry["sat2"]["velocityMetersPerSecond"] = {-1.46, -1.18, -0.23};
    geometry["emitter"] = {{"lonDegrees", 13.54}, {"latDegrees", 35.71}, {"heightMeters", 0}};
    geometry.erase("searchArea");
    writeFile(scratch / "geometry.json", geometry.dump());
    ASSERT_EQ(runTool(scratch.path(), {"simulate", "geometry.json", "-o", "bent.json"}).exitCode, 0);
    const std::vector<LineRow> rows = libraryFdoaRows(fromFile(scratch / "bent.json"));
    ASSERT_GT(std::count_if(rows.begin(), rows.end(), [](const LineRow &r) { return r.lonB != -1; }), 10)
        << "the fixture must have rows with two crossings";

    const ToolRun run = runTool(scratch.path(), {"lines", "bent.json", "--format", "geojson"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto branches = parseGeoJson(run.out).lines.at("frequency-difference line");
    EXPECT_GE(branches.size(), 2u);
    expectBranchesOfRows(branches, rows, kFdoaStep);
}

// --- plot ------------------------------------------------------------------

// How many pixels of the image are close to the colour (r, g, b in 0..255);
// the tolerance is the sum of the channels' differences.
int pixelsNear(cairo_surface_t *image, int r, int g, int b, int tolerance = 30) {
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char *data = cairo_image_surface_get_data(image);
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto pixel = *reinterpret_cast<const uint32_t *>(data + y * stride + 4 * x);
            const int pr = (pixel >> 16) & 0xff, pg = (pixel >> 8) & 0xff, pb = pixel & 0xff;
            count += std::abs(pr - r) + std::abs(pg - g) + std::abs(pb - b) < tolerance;
        }
    return count;
}

TEST(Plot, PngSvgAndPdfAreWhole) {
    Scratch scratch;
    for (const char *name : {"map.png", "map.svg", "map.pdf"}) {
        const ToolRun run = runTool(scratch.path(), {"plot", example("europe.json"), "-o", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "") << "coastlines found at the default path";
    }
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
    EXPECT_GE(width, 400);
    EXPECT_LE(width, 2000);
    EXPECT_GE(height, 400);
    EXPECT_LE(height, 2000);
    // Both lines are drawn in their colours, and land apart from sea.
    EXPECT_GT(pixelsNear(png, 214, 38, 41), 500) << "time-difference line";
    EXPECT_GT(pixelsNear(png, 31, 120, 181), 300) << "frequency-difference line";
    EXPECT_GT(pixelsNear(png, 245, 242, 232, kExactColour), width * height / 10) << "land";
    cairo_surface_destroy(png);

    const std::string svg = readFile(scratch / "map.svg"), pdf = readFile(scratch / "map.pdf");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_EQ(scratch.files(), (std::vector<std::string>{"map.pdf", "map.png", "map.svg"}));
}

TEST(Plot, WithoutCoastlinesSaysSoOnceAndStillDraws) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"plot", example("europe.json"), "-o", "map.png"}, "",
                            "TWOSTAR_COASTLINES=/nonexistent/gshhs");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err, "without coastlines"), 1) << run.err;
    EXPECT_EQ(countOf(run.err, "/nonexistent/gshhs"), 1) << run.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(pixelsNear(png, 245, 242, 232, kExactColour), 0) << "no land without coastlines";
    EXPECT_GT(pixelsNear(png, 214, 38, 41), 500);
    cairo_surface_destroy(png);
}

// --- demo ------------------------------------------------------------------

TEST(Demo, ReportsTheFixAndWritesItsFiles) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(scratch.files(), (std::vector<std::string>{"demo.geojson", "demo.json", "demo.kml", "demo.png"}));
    EXPECT_NE(run.out.find("wrote          demo.json, demo.geojson, demo.kml, demo.png"), std::string::npos) << run.out;

    // The reported fix is the library's fix of the scenario the demo wrote.
    const LibraryScenario s = fromFile(scratch / "demo.json");
    const FixResult fix = libraryFix(s);
    char latLon[64];
    std::snprintf(latLon, sizeof latLon, "primary fix    %.4f°N %.4f°E", fix.primary.lat, fix.primary.lon);
    EXPECT_NE(run.out.find(latLon), std::string::npos) << latLon << " in\n" << run.out;
    EXPECT_NE(run.out.find("secondary fix  "), std::string::npos);
    EXPECT_NE(run.out.find("from the true emitter"), std::string::npos);

    const std::string rows = std::to_string(libraryTdoaRows(s).size()) + " rows of the time-difference line, " +
                             std::to_string(libraryFdoaRows(s).size()) + " of the frequency-difference line";
    EXPECT_NE(run.out.find(rows), std::string::npos) << rows << " in\n" << run.out;
    const LineFile geojson = parseGeoJson(readFile(scratch / "demo.geojson"));
    expectBranchesOfRows(geojson.lines.at("time-difference line"), libraryTdoaRows(s), kTdoaStep);
    const LineFile kml = parseKml(readFile(scratch / "demo.kml"));
    EXPECT_EQ(kml.lines, geojson.lines);
}

// --- simulate --------------------------------------------------------------

TEST(Simulate, ReproducesTheExampleScenario) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--time-bias-seconds",
                                             "1.3e-6", "--frequency-bias-hertz", "0.75"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(json::parse(run.out), json::parse(readFile(example("europe.json"))));
}

TEST(Simulate, NoiseIsSeededAndMovesOnlyTheTarget) {
    Scratch scratch;
    auto simulate = [&](const char *seed) {
        const ToolRun run = runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--count", "3", "--seed",
                                                 seed, "--dto-sigma-seconds", "1e-7", "--dfo-sigma-hertz", "0.05"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<json> lines;
        std::istringstream stream(run.out);
        for (std::string line; std::getline(stream, line);) lines.push_back(json::parse(line));
        return lines;
    };
    const auto first = simulate("5"), again = simulate("5"), other = simulate("6");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    for (std::size_t i = 1; i < first.size(); ++i) {
        const json &a = first[0].at("measurements"), &b = first[i].at("measurements");
        EXPECT_NE(a.at("dtoTargetSeconds"), b.at("dtoTargetSeconds"));
        EXPECT_NE(a.at("dfoTargetHertz"), b.at("dfoTargetHertz"));
        EXPECT_EQ(a.at("dtoRefSeconds"), b.at("dtoRefSeconds"));
        EXPECT_EQ(a.at("dfoRefHertz"), b.at("dfoRefHertz"));
        EXPECT_EQ(first[i].at("standardDeviations"), (json{{"dtoSeconds", 1e-7}, {"dfoHertz", 0.05}}));
    }
}

}  // namespace
}  // namespace twostar::tool_test
