// End-to-end tests of the twostar command: each subcommand on the example
// scenarios, its outputs parsed and checked against the library's results.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <set>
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
constexpr int kEllipseRgb[3] = {230, 115, 0};  // the outline of an error ellipse

// Compared for equality and not to a tolerance: the report must print enough digits for each
// number to read back as the same double. The first check is an ASSERT, since at() on a null would
// throw.
void expectPoint(const json &actual, const GeoPoint &expected) {
    ASSERT_TRUE(actual.is_object()) << actual;
    EXPECT_EQ(actual.at("lonDegrees").get<double>(), expected.lon);
    EXPECT_EQ(actual.at("latDegrees").get<double>(), expected.lat);
    EXPECT_EQ(actual.at("heightMeters").get<double>(), expected.height);
}

// The library marks a solution it did not find by 999 in all three coordinates. The report must
// say null there, so that no reader takes 999 for a position.
void expectSolution(const json &actual, const GeoPoint &expected) {
    if (expected.lon == 999 && expected.lat == 999 && expected.height == 999)
        EXPECT_TRUE(actual.is_null()) << actual;
    else
        expectPoint(actual, expected);
}

// Files for other programs hold degrees to 1e-9, longitudes in [-180, 180].
constexpr double kFileDegrees = 1e-9;

// Brings a longitude into (-180, 180]: 185 becomes -175, -180 becomes 180, and 180 stays. It adds
// or takes one turn at most, which is enough for the library's areas up to 200 or 365 degrees used
// here.
double wrapped(double lon) { return lon > 180 ? lon - 360 : lon <= -180 ? lon + 360 : lon; }

// A position of a file against the library's, to the files' rounding.
bool sameInFile(const LonLat &file, const LonLat &exact) {
    // Rounding to nine decimals moves a value by at most half a unit of the last one, hence half
    // of kFileDegrees. Only the library's longitude is wrapped: the file's must be in range
    // already, so 185 in a file fails against 185.
    return std::fabs(file.first - wrapped(exact.first)) <= kFileDegrees / 2 &&
           std::fabs(file.second - exact.second) <= kFileDegrees / 2;
}

void expectSamePlaces(const std::map<std::string, LonLat> &file, const std::map<std::string, LonLat> &exact) {
    // With equal sizes, finding each expected name in the file also proves that the file has no
    // further ones.
    ASSERT_EQ(file.size(), exact.size());
    for (const auto &[name, position] : exact) {
        ASSERT_TRUE(file.count(name)) << name;
        EXPECT_TRUE(sameInFile(file.at(name), position))
            << name << ": " << file.at(name).first << ", " << file.at(name).second;
    }
}

// The branches hold the library's crossings, each branch runs through
// adjacent rows, and no branch takes both crossings of one row.
void expectBranchesOfRows(const std::vector<Branch> &branches, const std::vector<CountedRow> &rows, double step) {
    // Without rows there would be nothing to compare, and an empty file would pass.
    ASSERT_FALSE(rows.empty());
    std::vector<LonLat> points;
    for (const Branch &branch : branches) {
        ASSERT_FALSE(branch.empty());
        for (std::size_t i = 0; i < branch.size(); ++i) {
            points.push_back(branch[i]);
            if (i > 0) {
                // Latitudes must climb by about one row along a branch. With a step of 0.1 a rise
                // between 0.05 and 0.15 passes, while two crossings of one row rise by 0 and a
                // skipped row makes 0.2.
                const double rise = branch[i].second - branch[i - 1].second;
                EXPECT_GT(rise, 0.5 * step) << "a branch must not join two crossings of one row";
                EXPECT_LT(rise, 1.5 * step) << "a branch must run through adjacent rows";
            }
        }
    }
    // The file groups the crossings by branch and the library by row, so the points are put in
    // order of longitude, then latitude. The comparison goes index by index and needs crossingsOf
    // to return that same order.
    std::sort(points.begin(), points.end());
    const std::vector<LonLat> crossings = crossingsOf(rows);
    ASSERT_EQ(points.size(), crossings.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(sameInFile(points[i], crossings[i]))
            << points[i].first << ", " << points[i].second << " for " << crossings[i].first << ", " << crossings[i].second;
}

// The quality block of one solution holds the library's numbers for it.
void expectQuality(const json &actual, const FixQuality &expected) {
    ASSERT_TRUE(actual.is_object()) << actual;
    // Checked on the library's side first, because the numbers compared below describe an ellipse
    // that this status says exists.
    ASSERT_EQ(expected.status, TWOSTAR_QUALITY_OK) << "the examples' solutions all have an ellipse";
    EXPECT_EQ(actual.at("status"), "ok");
    EXPECT_EQ(actual.at("tdoaResidualMeters").get<double>(), expected.tdoaResidual);
    EXPECT_EQ(actual.at("fdoaResidualHertz").get<double>(), expected.fdoaResidual);
    EXPECT_EQ(actual.at("crossingAngleDegrees").get<double>(), expected.crossingAngle);
    EXPECT_EQ(actual.at("semiMajorMeters").get<double>(), expected.semiMajor);
    EXPECT_EQ(actual.at("semiMinorMeters").get<double>(), expected.semiMinor);
    EXPECT_EQ(actual.at("majorAxisBearingDegrees").get<double>(), expected.orientation);
    EXPECT_EQ(actual.at("cep50Meters").get<double>(), expected.cep50);
}

// JSON has no notation for infinity or NaN, so a residual that is not finite has to appear as
// null.
void expectResidual(const json &actual, double expected) {
    if (std::isfinite(expected))
        EXPECT_EQ(actual.get<double>(), expected);
    else
        EXPECT_TRUE(actual.is_null()) << actual;
}

// The "solutions" block of a fix report holds TwoStar_FIX's status, residuals and passes.
void expectSolutionDetails(const json &actual, const FixReport &expected) {
    // Both solutions are checked whether they were found or not; for one that was not, the status
    // and the passes are what tells the user why.
    for (const auto &[name, solution] : {std::pair{"primary", expected.primary}, std::pair{"secondary", expected.secondary}}) {
        SCOPED_TRACE(name);
        const json &a = actual.at(name);
        EXPECT_EQ(a.at("status"), TwoStar_NAME(TWOSTAR_STATUS_FIX, solution.status));
        expectResidual(a.at("tdoaResidualMeters"), solution.tdoaResidual);
        expectResidual(a.at("fdoaResidualHertz"), solution.fdoaResidual);
        EXPECT_EQ(a.at("passes"), solution.passes);
    }
}

// --- fix -------------------------------------------------------------------

TEST(Fix, JsonHoldsTheLibrarysSolutionsAndTheirQuality) {
    Scratch scratch;
    // The two examples differ in what they carry: europe.json has no standard deviations and takes
    // the early way out of the loop, two-solutions.json has them and goes on to the quality
    // checks.
    for (const char *name : {"europe.json", "two-solutions.json"}) {
        SCOPED_TRACE(name);
        const ToolRun run = runTool(scratch.path(), {"fix", example(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json result = json::parse(run.out);
        EXPECT_EQ(result.at("line"), 1) << "a single document is its input's line 1";
        // The same file is read a second time by the tests' own reader and fixed by calling the
        // library, so the expected values do not pass through the command.
        const LibraryScenario s = fromFile(example(name));
        const FixReport expected = libraryReport(s);
        expectSolution(result.at("primary"), expected.primary.point);
        expectSolution(result.at("secondary"), expected.secondary.point);
        expectSolutionDetails(result.at("solutions"), expected);
        // Noise-free simulated measurements: the primary is the emitter itself.
        EXPECT_LT(result.at("distanceFromEmitterMeters").at("primary").get<double>(), 1.0);
        if (!s.sigmas) {
            EXPECT_FALSE(result.contains("quality")) << "no standard deviations, no quality";
            continue;
        }
        expectQuality(result.at("quality").at("primary"), libraryQuality(s, expected.primary.point));
        expectQuality(result.at("quality").at("secondary"), libraryQuality(s, expected.secondary.point));
    }
}

TEST(Fix, WithoutGridOrSearchAreaIsTheStandardFix) {
    // The standard grid's points are TwoStar_DTFO_DW's, bit for bit.
    Scratch scratch;
    // The example is edited as JSON and written to the scratch folder, which leaves the shipped
    // file untouched and keeps everything but the search area.
    json scenario = json::parse(readFile(example("two-solutions.json")));
    scenario.erase("searchArea");
    writeFile(scratch / "scenario.json", scenario.dump());
    const ToolRun run = runTool(scratch.path(), {"fix", "scenario.json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json result = json::parse(run.out);
    // Taken from the plain fix without a grid, not from libraryReport as elsewhere, so that this
    // ties the command's default to the library's own default.
    const FixResult expected = libraryFix(fromJson(scenario));
    // If the second solution were lost, expectSolution would merely compare one missing solution
    // with another.
    ASSERT_NE(expected.secondary.lon, 999) << "the fixture must keep its second solution";
    expectSolution(result.at("primary"), expected.primary);
    expectSolution(result.at("secondary"), expected.secondary);
    EXPECT_EQ(result.at("searched").at("source"), "standard");
}

TEST(Fix, SearchesTheGridElseTheSearchAreaElseTheStandardGrid) {
    // An emitter in Spain, west of the standard area's longitudes 0..150.
    Scratch scratch;
    // The measurements are made for this emitter, so a search that covers it must come back to
    // -4.5, 40.2.
    const ToolRun simulated =
        runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--emitter", "-4.5,40.2,0", "-o", "west.json"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    json west = json::parse(readFile(scratch / "west.json"));
    // Removed once here, so that each case below has just the area or grid it adds itself.
    west.erase("searchArea");
    const GeoPoint emitter = {-4.5, 40.2, 0};
    const json westOfGreenwich = {{"latMinDegrees", 30}, {"latMaxDegrees", 55}, {"lonMinDegrees", -20},
                                  {"lonMaxDegrees", 20}};
    const json eastOfThere = {{"latMinDegrees", 30}, {"latMaxDegrees", 55}, {"lonMinDegrees", 10},
                              {"lonMaxDegrees", 40}};

    struct Case {
        const char *name;
        // A null is a mark of this table alone: the key is then left out of the scenario instead
        // of being written as null.
        json searchArea, grid;  // null: none
        const char *source;
        bool findsTheEmitter;
    };
    // The cases cover the order of precedence and the longitude frames. The grid from 350 to 365
    // holds the emitter as 355.5, and in the case with both an area and a grid only the grid holds
    // it, so finding it shows which one was searched.
    const Case cases[] = {
        {"neither: the standard grid", nullptr, nullptr, "standard", false},
        {"a search area west of Greenwich", westOfGreenwich, nullptr, "searchArea", true},
        {"a search area without the emitter", eastOfThere, nullptr, "searchArea", false},
        {"a grid west of Greenwich", nullptr, westOfGreenwich, "grid", true},
        {"the grid rather than the search area", eastOfThere, westOfGreenwich, "grid", true},
        {"a grid written east of the antimeridian, finer steps", nullptr,
         {{"latMinDegrees", 35}, {"latMaxDegrees", 45}, {"lonMinDegrees", 350}, {"lonMaxDegrees", 365},
          {"tdoaStepDegrees", 0.05}, {"fdoaStepDegrees", 0.1}}, "grid", true},
        {"a grid across the antimeridian, no emitter there", nullptr,
         {{"latMinDegrees", -60}, {"latMaxDegrees", 60}, {"lonMinDegrees", 170}, {"lonMaxDegrees", 200}}, "grid", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json scenario = west;
        if (!c.searchArea.is_null()) scenario["searchArea"] = c.searchArea;
        if (!c.grid.is_null()) scenario["grid"] = c.grid;
        writeFile(scratch / "scenario.json", scenario.dump());
        const ToolRun run = runTool(scratch.path(), {"fix", "scenario.json"});
        const LibraryScenario library = fromJson(scenario);
        const FixReport expected = libraryReport(library);
        // Whether there is a primary is taken from the library, and the exit code has to agree.
        // The report is printed in either case, so the output is parsed without looking at the
        // code first.
        const bool found = expected.primary.status == TWOSTAR_FIX_FOUND;
        EXPECT_EQ(run.exitCode, found ? 0 : 3) << "3: the fix ran but found no primary\n" << run.err;
        const json result = json::parse(run.out);
        expectSolution(result.at("primary"), expected.primary.point);
        expectSolution(result.at("secondary"), expected.secondary.point);
        expectSolutionDetails(result.at("solutions"), expected);
        EXPECT_EQ(result.at("searched").at("source"), c.source);
        const json &distance = result.at("distanceFromEmitterMeters").at("primary");
        if (c.findsTheEmitter) {
            ASSERT_TRUE(found);
            EXPECT_LT(distance.get<double>(), 1.0);
            // Checked against -4.5 also for the grid that reaches the emitter as 355.5; 1e-6
            // degrees are about a tenth of a metre.
            EXPECT_NEAR(expected.primary.point.lon, emitter.lon, 1e-6) << "longitudes come out in (-180, 180]";
            continue;
        }
        // An area without the emitter can still hold a place where the two lines cross. That is a
        // valid result for the search, but it must be over 100 km from the emitter.
        EXPECT_TRUE(distance.is_null() || distance.get<double>() > 1e5) << distance;
        // The advice belongs to a search that came back empty, so a crossing found elsewhere has
        // nothing further to check.
        if (found) continue;
        // Without a primary, the reports name the grid searched and what to change.
        const FixGrid standard = TWOSTAR_STANDARD_GRID, grid = library.grid.value_or(standard);
        // The values are compared with the grid the library was given, or with the standard one
        // where the scenario has none.
        EXPECT_EQ(result.at("searched").at("lonMinDegrees").get<double>(), grid.area.lonMin);
        EXPECT_EQ(result.at("searched").at("tdoaStepDegrees").get<double>(), grid.tdoaStep);
        EXPECT_NE(result.at("advice").get<std::string>().find("\"searchArea\" or \"grid\" that holds the emitter"),
                  std::string::npos);
        // The same scenario again as text, because the two formats put the grid and the advice
        // into words separately. The exit code may not depend on the format.
        const ToolRun text = runTool(scratch.path(), {"fix", "scenario.json", "--format", "text"});
        EXPECT_EQ(text.exitCode, 3);
        // The expected line is built from the grid with %g, so 0.1 must be printed as 0.1 and 30
        // without decimals. The newline in front ties the match to the start of a line.
        char searched[160];
        std::snprintf(searched, sizeof searched, "\nsearched       latitudes %g..%g, longitudes %g..%g, steps %g° and %g°",
                      grid.area.latMin, grid.area.latMax, grid.area.lonMin, grid.area.lonMax, grid.tdoaStep,
                      grid.fdoaStep);
        EXPECT_EQ(countOf(text.out, searched), 1) << searched << " in\n" << text.out;
        EXPECT_EQ(countOf(text.out, "\nnext           give the scenario a \"searchArea\" or \"grid\" that holds the "
                                    "emitter\n"), 1) << text.out;
    }
}

// Where noisy fixes fall, in metres east and north of a point; on a sphere
// of the Earth's mean radius, close enough for fixes a few kilometres apart.
std::pair<double, double> eastNorthMeters(const GeoPoint &from, double lon, double lat) {
    // A degree of latitude is 111,195 m on this sphere, a degree of longitude that times the
    // cosine of the latitude: about 83,280 m at 41.5 degrees. The longitudes are subtracted as
    // they are, so both points must lie on the same side of the antimeridian.
    constexpr double kMeanRadius = 6371e3, kRadiansPerDegree = 3.14159265358979323846 / 180;
    return {(lon - from.lon) * kRadiansPerDegree * kMeanRadius * std::cos(from.lat * kRadiansPerDegree),
            (lat - from.lat) * kRadiansPerDegree * kMeanRadius};
}

TEST(Quality, NoisyFixesScatterAsTheReportedEllipseSays) {
    // simulate puts its noise on the target's measurements alone, as the
    // deviations of the file describe them; the reported ellipse must hold
    // the fixes of such measurements.
    constexpr int kDraws = 400;
    Scratch scratch;
    // The seed is fixed, so the 400 draws and the outcome of this test are the same on each run.
    // The output is one scenario per line, which fix then answers with one result per line.
    const ToolRun simulated = runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--count",
                                                       std::to_string(kDraws), "--seed", "11", "--dto-sigma-seconds",
                                                       "50e-9", "--dfo-sigma-hertz", "0.02", "-o", "noisy.jsonl"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    const ToolRun run = runTool(scratch.path(), {"fix", "noisy.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const json emitter = json::parse(readFile(example("europe-geometry.json"))).at("emitter");
    const GeoPoint truth = {emitter.at("lonDegrees"), emitter.at("latDegrees"), emitter.at("heightMeters")};
    std::vector<std::pair<double, double>> offsets;
    json predicted;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const json result = json::parse(line);
        const json &primary = result.at("primary");
        // A draw without a primary would make at() throw on the null here, so the statistics
        // cannot silently leave one out.
        offsets.push_back(eastNorthMeters(truth, primary.at("lonDegrees"), primary.at("latDegrees")));
        predicted = result.at("quality").at("primary");  // the same to a fraction of a percent for every draw
    }
    ASSERT_EQ(offsets.size(), static_cast<std::size_t>(kDraws));

    // The centre of the scatter is needed before the spread around it, hence two passes. The
    // spread is taken around the fixes' own mean and not around the truth, so a common offset
    // would not widen it.
    double meanEast = 0, meanNorth = 0;
    for (const auto &[e, n] : offsets) {
        meanEast += e / kDraws;
        meanNorth += n / kDraws;
    }
    double ee = 0, en = 0, nn = 0;
    for (const auto &[e, n] : offsets) {
        // The entries of the covariance matrix. The divisor is one less than the number of draws
        // because the mean was estimated from the same draws.
        ee += (e - meanEast) * (e - meanEast) / (kDraws - 1);
        en += (e - meanEast) * (n - meanNorth) / (kDraws - 1);
        nn += (n - meanNorth) * (n - meanNorth) / (kDraws - 1);
    }
    // The matrix's eigenvalues are half plus and minus radius, the variances along the ellipse's
    // axes. With ee = 9, nn = 1 and en = 0, half is 5 and radius 4, so the axes are 3 and 1.
    const double half = (ee + nn) / 2, radius = std::hypot((nn - ee) / 2, en);
    const double major = std::sqrt(half + radius), minor = std::sqrt(half - radius);
    // The angle of the major axis, clockwise from north. With ee = 9, nn = 1 and en = 0 it is
    // atan2(0, -8) / 2, which is 90 degrees: due east. An axis has no direction, so a negative
    // angle is turned by 180.
    double bearing = std::atan2(2 * en, nn - ee) / 2 * 180 / 3.14159265358979323846;
    if (bearing < 0) bearing += 180;

    // A sample standard deviation of n draws errs by about 1/sqrt(2n); four of those.
    const double relative = 4 / std::sqrt(2.0 * kDraws);
    const double a = predicted.at("semiMajorMeters"), b = predicted.at("semiMinorMeters");
    EXPECT_NEAR(major / a, 1, relative) << major << " m against " << a << " m";
    EXPECT_NEAR(minor / b, 1, relative) << minor << " m against " << b << " m";
    // The bearings are compared without regard to the jump from 180 to 0, which needs an ellipse
    // whose axis is well away from north.
    EXPECT_NEAR(bearing, predicted.at("majorAxisBearingDegrees").get<double>(), 3);
}

// --- lines -----------------------------------------------------------------

struct LineFormat {
    // One format of the lines command with the reader that understands it; the parameter of the
    // Lines tests.
    const char *format;
    LineFile (*parse)(const std::string &);
    // False for CSV, which has no stations, sites or fix; the tests then stop after the crossings.
    bool hasPlaces;
};

// Gtest finds this by its name and the argument's type and prints the format in its messages
// instead of the struct's bytes.
void PrintTo(const LineFormat &f, std::ostream *os) { *os << f.format; }

class Lines : public ::testing::TestWithParam<LineFormat> {};

TEST_P(Lines, BranchesHoldTheLibrarysRows) {
    Scratch scratch;
    const LineFormat &f = GetParam();
    // The output is called "out" without an extension, so --format is all that can choose the
    // format.
    const ToolRun run = runTool(scratch.path(), {"lines", example("europe.json"), "--format", f.format, "-o", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const LineFile file = f.parse(readFile(scratch / "out"));
    const LibraryScenario s = fromFile(example("europe.json"));
    // Exactly the two lines, so a further name in the file would be noticed.
    ASSERT_EQ(file.lines.size(), 2u);
    expectBranchesOfRows(file.lines.at("time-difference line"), libraryTdoaRows(s), kTdoaStep);
    expectBranchesOfRows(file.lines.at("frequency-difference line"), libraryFdoaRows(s), kFdoaStep);
    if (!f.hasPlaces) return;
    const GeoPoint primary = libraryReport(s).primary.point;
    const json emitter = json::parse(readFile(example("europe.json"))).at("emitter");
    // expectSamePlaces also compares the counts, so a sixth place, such as a second fix that this
    // scenario does not have, would fail.
    const std::map<std::string, LonLat> expected = {{"station 1", {s.station1.lon, s.station1.lat}},
                                                    {"station 2", {s.station2.lon, s.station2.lat}},
                                                    {"reference", {s.refSite.lon, s.refSite.lat}},
                                                    {"true emitter", {emitter.at("lonDegrees"), emitter.at("latDegrees")}},
                                                    {"primary fix", {primary.lon, primary.lat}}};
    expectSamePlaces(file.places, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, Lines,
                         ::testing::Values(LineFormat{"geojson", parseGeoJson, true},
                                           LineFormat{"kml", parseKml, true}, LineFormat{"csv", parseCsv, false}),
                         [](const auto &info) { return std::string(info.param.format); });

// The distance from a point to the nearest segment of the pieces, degrees in the plane of the file.
double distanceToPieces(const LonLat &point, const std::vector<Branch> &pieces) {
    // With no pieces at all the result stays infinite and fails the caller's upper bound.
    double nearest = INFINITY;
    for (const Branch &piece : pieces)
        for (std::size_t i = 0; i < piece.size(); ++i) {
            // The last point is paired with itself, so that a piece of one point still has a
            // distance.
            const LonLat &a = piece[i], &b = piece[i + 1 < piece.size() ? i + 1 : i];
            const double dx = b.first - a.first, dy = b.second - a.second, length2 = dx * dx + dy * dy;
            // How far along the segment the nearest point lies, held to its ends; a segment
            // without length uses its start. For a = (0, 0), b = (2, 0) and the point (3, 1), t is
            // 1.5 and is cut to 1, so the distance is taken from b: sqrt(2).
            const double t = length2 > 0 ? std::clamp(((point.first - a.first) * dx + (point.second - a.second) * dy) / length2, 0.0, 1.0) : 0;
            nearest = std::min(nearest, std::hypot(a.first + t * dx - point.first, a.second + t * dy - point.second));
        }
    return nearest;
}

// Where pieces end on the antimeridian (+180 or -180) and where others start on its other side.
std::multiset<std::pair<double, double>> splitEnds(const std::vector<Branch> &pieces, bool ends) {
    // A multiset, because two pieces could meet the antimeridian at the same latitude and both
    // have to count.
    std::multiset<std::pair<double, double>> at;  // (longitude, latitude)
    for (const Branch &piece : pieces) {
        const LonLat &p = ends ? piece.back() : piece.front();
        // Starts are entered with their sign turned. A piece ending at (180, 41) and its
        // continuation starting at (-180, 41) both give (180, 41), so the two sets are equal
        // exactly when every end has its continuation. Comparing with 180 exactly works because
        // the number has no rounding in a file.
        if (std::fabs(p.first) == 180) at.insert({ends ? p.first : -p.first, p.second});
    }
    return at;
}

TEST_P(Lines, AcrossTheAntimeridianInRangeAndThroughTheFix) {
    // The example's lines run from 174°E to 160°W: the library traces them in its area's longitudes, 170..200.
    Scratch scratch;
    const LineFormat &f = GetParam();
    const ToolRun run = runTool(scratch.path(), {"lines", example("pacific.json"), "--format", f.format, "-o", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = readFile(scratch / "out");
    const LineFile file = f.parse(text);
    const LibraryScenario s = fromFile(example("pacific.json"));
    const std::pair<const char *, std::vector<CountedRow>> lines[] = {{"time-difference line", libraryTdoaRows(s)},
                                                                   {"frequency-difference line", libraryFdoaRows(s)}};
    // The fixture is checked in the library's own longitudes, which run on past 180, so the first
    // crossing below and the last above it show that the line passes over.
    const std::vector<LonLat> fdoaCrossings = crossingsOf(lines[1].second);
    ASSERT_TRUE(fdoaCrossings.front().first < 180 && fdoaCrossings.back().first > 180)
        << "the fixture's frequency-difference line must cross the antimeridian";

    for (const auto &[name, rows] : lines) {
        SCOPED_TRACE(name);
        const std::vector<Branch> &pieces = file.lines.at(name);
        std::vector<LonLat> points, expected;
        for (const Branch &piece : pieces)
            for (const LonLat &p : piece) {
                EXPECT_GE(p.first, -180);
                EXPECT_LE(p.first, 180);
                // Points on the antimeridian itself are where a line was cut in two. They are no
                // crossings of the library's rows and are left out on both sides of the
                // comparison.
                if (std::fabs(p.first) != 180) points.push_back(p);
            }
        for (const LonLat &c : crossingsOf(rows))
            if (std::fabs(wrapped(c.first)) != 180) expected.push_back({wrapped(c.first), c.second});
        // Sorted after wrapping, since that changes the order: 174 and 185 become 174 and -175,
        // and the second now comes first.
        std::sort(points.begin(), points.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(points.size(), expected.size()) << "every crossing once, and nothing else off the antimeridian";
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(sameInFile(points[i], expected[i]));
        if (!f.hasPlaces) continue;  // CSV holds the crossings alone

        // Each piece that ends on the antimeridian goes on from its other side at the same latitude.
        EXPECT_EQ(splitEnds(pieces, true), splitEnds(pieces, false));
        // The comparison is of pointers, which works because name is taken from an entry of this
        // same array. The time-difference line stays on one side and is not cut; the
        // frequency-difference line is cut once.
        EXPECT_EQ(splitEnds(pieces, true).size(), name == lines[1].first ? 1u : 0u);
        // Within the bend of a line between two rows: 0.3 degrees apart on the frequency-difference line.
        EXPECT_LT(distanceToPieces(file.places.at("primary fix"), pieces), 0.01) << "the fix lies on its lines";
    }
    if (f.hasPlaces) {
        const GeoPoint fix = libraryReport(s).primary.point;
        // In the library's area the fix would be at more than 180 degrees, so this also shows that
        // fix and lines come from the library in different frames.
        EXPECT_LT(fix.lon, -170) << "the library gives the fix in (-180, 180]";
        EXPECT_TRUE(sameInFile(file.places.at("primary fix"), {fix.lon, fix.lat}));
    }
    // Nine decimals at most: -173.1203125, never 17 digits.
    std::smatch longest;
    // A digit, a point and ten or more digits. The search runs over the raw text, because after
    // parsing a number with too many digits looks like any other.
    const std::regex decimals("[0-9]\\.[0-9]{10,}");
    EXPECT_FALSE(std::regex_search(text, longest, decimals)) << longest.str();
}

// The format is recognised by reading the file with the matching parser, which throws on the text
// of another format. "lines.JSON" covers an extension in capitals.
TEST(LinesFormat, FromTheOutputsExtensionWhenNotGiven) {
    Scratch scratch;
    const struct {
        const char *output;
        LineFile (*parse)(const std::string &);
    } cases[] = {{"lines.geojson", parseGeoJson}, {"lines.JSON", parseGeoJson}, {"lines.kml", parseKml},
                 {"lines.csv", parseCsv}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        const ToolRun run = runTool(scratch.path(), {"lines", example("europe.json"), "-o", c.output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(c.parse(readFile(scratch / c.output)).lines.size(), 2u);
    }
    // --format wins over the extension.
    const ToolRun run = runTool(scratch.path(), {"lines", example("europe.json"), "--format", "csv", "-o", "csv.kml"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(parseCsv(readFile(scratch / "csv.kml")).lines.size(), 2u);
}

TEST(LinesBranches, RowsWithTwoCrossingsGiveTwoBranches) {
    // With these drifts the frequency-difference line bends back over the
    // area of the fix, so that many rows cross it twice.
    Scratch scratch;
    // The shipped geometry supplies the stations, carriers and reference; the velocities and the
    // emitter are replaced and the measurements simulated anew, so they match the changed scene.
    json geometry = json::parse(readFile(example("europe-geometry.json")));
    geometry["sat1"]["velocityMetersPerSecond"] = {-0.82, -1.37, -0.5};
    geometry["sat2"]["velocityMetersPerSecond"] = {-1.46, -1.18, -0.23};
    geometry["emitter"] = {{"lonDegrees", 13.54}, {"latDegrees", 35.71}, {"heightMeters", 0}};
    // The search area goes with the example's own emitter, which has just been replaced.
    geometry.erase("searchArea");
    writeFile(scratch / "geometry.json", geometry.dump());
    ASSERT_EQ(runTool(scratch.path(), {"simulate", "geometry.json", "-o", "bent.json"}).exitCode, 0);
    const std::vector<CountedRow> rows = libraryFdoaRows(fromFile(scratch / "bent.json"));
    // More than ten such rows, so that the branches are really put to the test of keeping two
    // crossings apart over a stretch of the line.
    ASSERT_GT(std::count_if(rows.begin(), rows.end(), [](const CountedRow &r) { return r.crossings == 2; }), 10)
        << "the fixture must have rows with two crossings";

    const ToolRun run = runTool(scratch.path(), {"lines", "bent.json", "--format", "geojson"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto branches = parseGeoJson(run.out).lines.at("frequency-difference line");
    // The count alone could be met by cutting one branch in the wrong place; the call below checks
    // that each runs through adjacent rows and that no crossing is lost or added.
    EXPECT_GE(branches.size(), 2u);
    expectBranchesOfRows(branches, rows, kFdoaStep);
}

TEST(LinesBranches, ACrossingAtMinusOneIsKept) {
    // The reference site on the area's first node (-1, 45) and the target
    // measured there with the reference's carriers: both residuals are
    // exactly 0 at longitude -1, the plain lines' marker of an empty slot.
    Scratch scratch;
    json geometry = json::parse(readFile(example("europe-geometry.json")));
    const json site = {{"lonDegrees", -1}, {"latDegrees", 45}, {"heightMeters", 0}};
    // Target and reference share the place and, below, the carriers, so their differences are the
    // same and both lines pass through the site itself.
    geometry["refSite"] = site;
    geometry["emitter"] = site;
    geometry["carriers"]["fUpTargetHertz"] = geometry["carriers"]["fUpRefHertz"];
    geometry["carriers"]["fDownTargetHertz"] = geometry["carriers"]["fDownRefHertz"];
    // The area starts on the site, at its lowest latitude and westernmost longitude, so the first
    // row of each line is the one with the crossing at -1.
    geometry["searchArea"] = {{"latMinDegrees", 45}, {"latMaxDegrees", 45.5}, {"lonMinDegrees", -1},
                              {"lonMaxDegrees", 1}};
    writeFile(scratch / "geometry.json", geometry.dump());
    ASSERT_EQ(runTool(scratch.path(), {"simulate", "geometry.json", "-o", "onsite.json"}).exitCode, 0);
    const LibraryScenario s = fromFile(scratch / "onsite.json");
    // The library allocates this array, and freeBuff is what releases it.
    double *plain = nullptr;
    int plainCount = 0;
    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &s.area, s.dfoTarget, s.dfoRef, s.fUpTarget,
                s.fDownTarget, s.fUpRef, s.fDownRef, &plain, &plainCount);
    // The count is looked at first, because an empty result has no first value. The answer is kept
    // in a bool, since the array is freed before the assertion can leave the test.
    const bool plainHasTheRow = plainCount > 0 && plain[0] == 45;
    freeBuff(plain);
    ASSERT_FALSE(plainHasTheRow) << "the fixture's row of -1 alone must be one the plain line leaves out";

    const ToolRun run = runTool(scratch.path(), {"lines", "onsite.json", "--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const LineFile file = parseCsv(run.out);
    for (const auto &[name, rows, step] : {std::tuple{"time-difference line", libraryTdoaRows(s), kTdoaStep},
                                           std::tuple{"frequency-difference line", libraryFdoaRows(s), kFdoaStep}}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(rows.empty());
        // These exact comparisons confirm that the rows used as the expectation do hold the
        // crossing at -1; otherwise the file could lack it and still agree.
        ASSERT_EQ(rows.front().lat, 45);
        ASSERT_EQ(rows.front().lonA, -1);
        // One row may be all that a branch has, which expectBranchesOfRows allows: it checks the
        // rise from the second point on.
        expectBranchesOfRows(file.lines.at(name), rows, step);
    }
}

// --- plot ------------------------------------------------------------------

// The pixels of the image close to the colour (r, g, b in 0..255), as (x, y);
// the tolerance is the sum of the channels' differences.
std::vector<std::pair<int, int>> pixelsAt(cairo_surface_t *image, const std::array<int, 3> &rgb, int tolerance = 30) {
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    // The stride is the distance in bytes between rows; cairo may pad them, so it must not be
    // replaced by 4 times the width.
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char *data = cairo_image_surface_get_data(image);
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cairo keeps a pixel as one 32-bit number in the machine's byte order, red in bits 16
            // to 23, then green, then blue. Read as a whole number it needs no case for the byte
            // order.
            const auto pixel = *reinterpret_cast<const uint32_t *>(data + y * stride + 4 * x);
            const int pr = (pixel >> 16) & 0xff, pg = (pixel >> 8) & 0xff, pb = pixel & 0xff;
            // The limit itself is excluded. With a tolerance of 8 the colour (243, 240, 229)
            // passes for (245, 242, 232), as 2 + 2 + 3 is 7, but one more step in any channel does
            // not.
            if (std::abs(pr - rgb[0]) + std::abs(pg - rgb[1]) + std::abs(pb - rgb[2]) < tolerance) found.push_back({x, y});
        }
    // The coordinates are copies, so they stay usable after the image is destroyed.
    return found;
}

// How many pixels of the image are close to the colour.
int pixelsNear(cairo_surface_t *image, int r, int g, int b, int tolerance = 30) {
    return static_cast<int>(pixelsAt(image, {r, g, b}, tolerance).size());
}

TEST(Plot, PngSvgAndPdfAreWhole) {
    Scratch scratch;
    for (const char *name : {"map.png", "map.svg", "map.pdf"}) {
        const ToolRun run = runTool(scratch.path(), {"plot", example("europe.json"), "-o", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "") << "coastlines found at the default path";
    }
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
    // Cairo reports an unreadable file through the status of the surface and not by a null
    // pointer, so this is the check that the PNG can be decoded.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
    EXPECT_GE(width, 400);
    EXPECT_LE(width, 2000);
    EXPECT_GE(height, 400);
    EXPECT_LE(height, 2000);
    // Both lines are drawn in their colours, and land apart from sea.
    EXPECT_GT(pixelsNear(png, 214, 38, 41), 500) << "time-difference line";
    // The numbers of pixels are lower bounds for a line drawn across the map, not exact counts, so
    // small changes of the layout do not break the test.
    EXPECT_GT(pixelsNear(png, 31, 120, 181), 300) << "frequency-difference line";
    EXPECT_GT(pixelsNear(png, 245, 242, 232, kExactColour), width * height / 10) << "land";
    cairo_surface_destroy(png);

    const std::string svg = readFile(scratch / "map.svg"), pdf = readFile(scratch / "map.pdf");
    // rfind from position 0 can match at the very start alone, so this asks whether the text
    // begins with the mark. Together with the closing mark it shows that the file was not cut
    // short.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    // The list has to match completely, so a temporary left beside the three maps would fail.
    EXPECT_EQ(scratch.files(), (std::vector<std::string>{"map.pdf", "map.png", "map.svg"}));
}

TEST(Plot, WithoutCoastlinesSaysSoOnceAndStillDraws) {
    Scratch scratch;
    // The empty string is the standard input; the variable in front of the command points the
    // coastlines to a path that does not exist.
    const ToolRun run = runTool(scratch.path(), {"plot", example("europe.json"), "-o", "map.png"}, "",
                            "TWOSTAR_COASTLINES=/nonexistent/gshhs");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The message and the path are counted rather than searched for, so that a warning repeated
    // for each part of the map would be noticed.
    EXPECT_EQ(countOf(run.err, "without coastlines"), 1) << run.err;
    EXPECT_EQ(countOf(run.err, "/nonexistent/gshhs"), 1) << run.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // Zero needs the narrow tolerance: with the usual 30 the pale greys at the edges of letters
    // could count as land.
    EXPECT_EQ(pixelsNear(png, 245, 242, 232, kExactColour), 0) << "no land without coastlines";
    EXPECT_GT(pixelsNear(png, 214, 38, 41), 500);
    cairo_surface_destroy(png);
}

TEST(Plot, PageOptionsSetTheImagesSize) {
    Scratch scratch;
    const struct {
        std::vector<std::string> options;
        int width, height;  // of the PNG, pixels
    } cases[] = {
        {{"--width", "1200", "--height", "700"}, 1200, 700},
        {{"--width", "600", "--height", "500", "--dpi", "192"}, 1200, 1000},
        {{"--width", "640"}, 640, -1},  // as tall as the map needs
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options[1]);
        std::vector<std::string> args = {"plot", example("europe.json"), "-o", "map.png"};
        // The options go after the fixed arguments, so each case states just what differs from a
        // plain plot.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runTool(scratch.path(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), c.width);
        // A height of -1 in the table stands for one that was not asked for. It then depends on
        // the map, and a lower bound is all that is checked.
        if (c.height > 0) EXPECT_EQ(cairo_image_surface_get_height(png), c.height);
        else EXPECT_GT(cairo_image_surface_get_height(png), 640) << "Europe's map is taller than wide";
        EXPECT_GT(pixelsNear(png, 214, 38, 41), 300) << "the time-difference line drawn";
        cairo_surface_destroy(png);
    }
    // A4 and Letter, turned to fit: Europe's map is taller than wide, the Pacific's extent asked wider.
    const struct {
        // The first entry is the scenario and the rest are arguments for the command, which is why
        // the insertion below starts at begin() + 1.
        std::vector<std::string> options;
        const char *mediaBox;
    } pages[] = {
        {{"europe.json", "--paper", "a4"}, "[ 0 0 595.276 841.89 ]"},
        {{"pacific.json", "--paper", "letter", "--extent", "-180,-160,38,45"}, "[ 0 0 792 612 ]"},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.options[2]);
        std::vector<std::string> args = {"plot", example(page.options[0]), "-o", "map.pdf"};
        args.insert(args.end(), page.options.begin() + 1, page.options.end());
        const ToolRun run = runTool(scratch.path(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(readFile(scratch / "map.pdf").find(std::string("MediaBox ") + page.mediaBox), std::string::npos);
    }
}

TEST(Plot, AnExtentAskedForIsTheMapsInAnyFrame) {
    // The Pacific's lines are traced in 170..200; the extent asked in -180..180 shows them all the same.
    Scratch scratch;
    // Both name the same piece of the Pacific: 185 to 195 is -175 to -165 plus one turn.
    for (const char *extent : {"-175,-165,38,45", "185,195,38,45"}) {
        SCOPED_TRACE(extent);
        const ToolRun run = runTool(scratch.path(), {"plot", example("pacific.json"), "-o", "map.png", "--extent", extent});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
        // In a map drawn in the wrong frame the line would be a whole turn away and hardly any
        // pixel would have its colour.
        EXPECT_GT(pixelsNear(png, 214, 38, 41), 1000) << "the time-difference line across the map";
        cairo_surface_destroy(png);
    }
}

TEST(Plot, TheMapOfACombinedFixDrawsEveryMeasurementsLines) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"plot", "--multi", example("multi.json"), "-o", "map.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // The fifth and sixth measurements' colours, brown and pink: no other mark of the map has them.
    EXPECT_GT(pixelsNear(png, 140, 87, 74, 20), 200) << "measurement 5's lines";
    EXPECT_GT(pixelsNear(png, 227, 120, 194, 20), 200) << "measurement 6's lines";
    cairo_surface_destroy(png);
    const ToolRun single = runTool(scratch.path(), {"plot", "--multi", example("europe.json"), "-o", "map.png"});
    // This run must be refused as wrong input. It names the same output, but the image was already
    // read and released above.
    EXPECT_EQ(single.exitCode, 2) << "one scenario is no file of many";
}

TEST(Plot, EllipsesOnlyWithStandardDeviations) {
    Scratch scratch;
    // The same two examples as in the fix tests: the one without standard deviations must show
    // none of the ellipse's colour, not even in the legend.
    for (const auto &[name, drawn] : {std::pair{"europe.json", false}, std::pair{"two-solutions.json", true}}) {
        SCOPED_TRACE(name);
        const ToolRun run = runTool(scratch.path(), {"plot", example(name), "-o", "map.png"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        // The colour stands for the ellipse because no other mark may have it, which the zero
        // expected for europe.json confirms at the same time.
        const int ellipsePixels = pixelsNear(png, kEllipseRgb[0], kEllipseRgb[1], kEllipseRgb[2]);
        if (drawn)
            EXPECT_GT(ellipsePixels, 120) << "the legend's samples alone make about 60";
        else
            EXPECT_EQ(ellipsePixels, 0);
        cairo_surface_destroy(png);
    }
}

TEST(Plot, AcrossTheAntimeridianTheFixIsDrawnOnItsLines) {
    // The library gives the fix at 171°W and the lines at 174..200°E: drawn in one frame, they meet.
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"plot", example("pacific.json"), "-o", "map.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "map.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    constexpr std::array<int, 3> kStar = {242, 191, 13}, kTdoa = {214, 38, 41}, kFdoa = {31, 120, 181};
    // All three lists are taken before the image is released and hold nothing but coordinates.
    const auto stars = pixelsAt(png, kStar), tdoa = pixelsAt(png, kTdoa), fdoa = pixelsAt(png, kFdoa);
    cairo_surface_destroy(png);
    // Squared distances are compared, which gives the same answer as the distances without a root:
    // 12 across and 16 down is 144 + 256 = 400, exactly the reach and no longer near.
    auto near = [](const std::pair<int, int> &at, const std::vector<std::pair<int, int>> &pixels) {
        constexpr int kReach = 20;  // pixels: the star's points reach 10
        return std::any_of(pixels.begin(), pixels.end(), [&](const auto &p) {
            return (p.first - at.first) * (p.first - at.first) + (p.second - at.second) * (p.second - at.second) <
                   kReach * kReach;
        });
    };
    // The legend's star stands rows away from its line samples; only the fix's has both lines beside it.
    EXPECT_TRUE(std::any_of(stars.begin(), stars.end(), [&](const auto &p) { return near(p, tdoa) && near(p, fdoa); }));
}

// --- demo ------------------------------------------------------------------

TEST(Demo, ReportsTheFixAndWritesItsFiles) {
    // Its report is compared whole with a transcript (golden_test.cpp).
    Scratch scratch;
    // Without --output-dir the files go to the folder the command runs in, so the scratch folder
    // must hold exactly the five of them.
    const ToolRun run = runTool(scratch.path(), {"demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(scratch.files(), (std::vector<std::string>{"demo.geojson", "demo.html", "demo.json", "demo.kml", "demo.png"}));
    EXPECT_NE(run.out.find("wrote          demo.json, demo.geojson, demo.kml, demo.png, demo.html"), std::string::npos) << run.out;
    // The next command as the demo was called, here by its full path, so that it can be pasted.
    EXPECT_NE(run.out.find("\nnext           " + std::string(TWOSTAR_EXECUTABLE) + " fix demo.json --format text\n"),
              std::string::npos) << run.out;

    // The reported fix is the library's fix of the scenario the demo wrote.
    const LibraryScenario s = fromFile(scratch / "demo.json");
    // The demo's own report is text, so the fix command is run on the scenario it wrote to compare
    // the numbers at full precision as well.
    const ToolRun fix = runTool(scratch.path(), {"fix", "demo.json"});
    ASSERT_EQ(fix.exitCode, 0) << fix.err;
    const FixReport expected = libraryReport(s);
    expectSolution(json::parse(fix.out).at("primary"), expected.primary.point);
    char latLon[64];
    // The expected text is made with the same four decimals as the report, so the digits have to
    // agree after rounding. The letters N and E suit this fix, which lies north and east.
    std::snprintf(latLon, sizeof latLon, "primary fix    %.4f°N %.4f°E", expected.primary.point.lat,
                  expected.primary.point.lon);
    EXPECT_NE(run.out.find(latLon), std::string::npos) << latLon << " in\n" << run.out;

    // The numbers of rows come from the library for the scenario that was written, so the sentence
    // is checked without fixed counts that would go stale when the scene changes.
    const std::string rows = std::to_string(libraryTdoaRows(s).size()) + " rows of the time-difference line, " +
                             std::to_string(libraryFdoaRows(s).size()) + " of the frequency-difference line";
    EXPECT_NE(run.out.find(rows), std::string::npos) << rows << " in\n" << run.out;
    const LineFile geojson = parseGeoJson(readFile(scratch / "demo.geojson"));
    expectBranchesOfRows(geojson.lines.at("time-difference line"), libraryTdoaRows(s), kTdoaStep);
    const LineFile kml = parseKml(readFile(scratch / "demo.kml"));
    // Compared exactly, branch by branch: both files must print the same decimals and list the
    // branches in the same order. The KML is thereby held to the library as well, because the
    // GeoJSON line was checked above.
    EXPECT_EQ(kml.lines, geojson.lines);
    // The fix's 1-sigma ellipse and CEP50 circle, the same polygons in both.
    EXPECT_EQ(geojson.outlines.size(), 2u);
    EXPECT_EQ(kml.outlines, geojson.outlines);

    // The primary's ellipse, a few kilometres long, in an enlarged view on
    // the map, where the whole map would show a dot.
    cairo_surface_t *png = cairo_image_surface_create_from_png((scratch / "demo.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int ellipsePixels = pixelsNear(png, kEllipseRgb[0], kEllipseRgb[1], kEllipseRgb[2]);
    // An ellipse drawn to the map's scale would give a few pixels; several hundred need the
    // enlarged view.
    EXPECT_GT(ellipsePixels, 300);
    cairo_surface_destroy(png);
}

// --- simulate --------------------------------------------------------------

TEST(Simulate, ReproducesTheExampleScenario) {
    Scratch scratch;
    // The two biases are given here because the geometry file has none, and with them the result
    // has to equal the shipped scenario.
    const ToolRun run = runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--time-bias-seconds",
                                             "1.3e-6", "--frequency-bias-hertz", "0.75"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Parsed before the comparison, so the order of keys and the spacing are free while every
    // value has to be the same.
    EXPECT_EQ(json::parse(run.out), json::parse(readFile(example("europe.json"))));
}

TEST(Simulate, NoiseIsSeededAndMovesEveryMeasurement) {
    // Each measured difference, the target's and the reference's, carries
    // noise of the deviation the file then gives for each.
    Scratch scratch;
    // EXPECT is used in here because an ASSERT would return without a value, which does not
    // compile in a function that returns the parsed lines.
    auto simulate = [&](const char *seed) {
        const ToolRun run = runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--count", "3", "--seed",
                                                 seed, "--dto-sigma-seconds", "1e-7", "--dfo-sigma-hertz", "0.05"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<json> lines;
        std::istringstream stream(run.out);
        for (std::string line; std::getline(stream, line);) lines.push_back(json::parse(line));
        return lines;
    };
    // The same seed twice and then another: equal results show that the noise comes from the seed
    // alone, different ones that the seed is used at all.
    const auto first = simulate("5"), again = simulate("5"), other = simulate("6");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    for (std::size_t i = 1; i < first.size(); ++i) {
        // Each later draw is held against the first. All four differences have to move, so noise
        // put on the target but not on the reference would fail.
        const json &a = first[0].at("measurements"), &b = first[i].at("measurements");
        for (const char *name : {"dtoTargetSeconds", "dfoTargetHertz", "dtoRefSeconds", "dfoRefHertz"})
            EXPECT_NE(a.at(name), b.at(name)) << name;
        // The deviations go into each scenario as they were asked for, which is what lets a fix
        // state the quality of its result later.
        EXPECT_EQ(first[i].at("standardDeviations"),
                  (json{{"timeDifferenceSeconds", 1e-7}, {"frequencyDifferenceHertz", 0.05}}));
    }
}

TEST(Simulate, NoiseKeepsTheSatellitesDeviations) {
    Scratch scratch;
    const ToolRun run = runTool(scratch.path(), {"simulate", example("two-solutions.json"), "--dto-sigma-seconds",
                                                 "1e-7", "--dfo-sigma-hertz", "0.05"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The expectation starts from the example's own deviations and replaces the two that the
    // command line gives. Whatever else the file says, such as the satellites' deviations, has to
    // come through unchanged.
    json expected = json::parse(readFile(example("two-solutions.json"))).at("standardDeviations");
    expected["timeDifferenceSeconds"] = 1e-7;
    expected["frequencyDifferenceHertz"] = 0.05;
    EXPECT_EQ(json::parse(run.out).at("standardDeviations"), expected);
}

// --- several references ------------------------------------------------------

// The example with references is what simulate writes with them; fixed, it
// calibrates over all four and lands nearer than the same data with refSite
// alone, and its report names each reference.
TEST(Calibration, SimulateGivesEachReferenceItsMeasurementAndFixCalibrates) {
    Scratch scratch;
    const ToolRun simulated =
        runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--dto-sigma-seconds", "10e-9",
                                 "--dfo-sigma-hertz", "1e-3", "--ephemeris-error-meters", "1000",
                                 "--ephemeris-error-mps", "0.05", "--references",
                                 (example("europe.json").parent_path().parent_path() / "references/europe-sites.json").string(),
                                 "--seed", "7"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    const json scenario = json::parse(simulated.out);
    EXPECT_EQ(scenario, json::parse(readFile(example("europe-references.json"))));
    // Three listed references and refSite make the four residuals that the calibration reports
    // further down.
    ASSERT_EQ(scenario.at("references").size(), 3u);

    const ToolRun fixed = runTool(scratch.path(), {"fix", example("europe-references.json")});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    const json report = json::parse(fixed.out);
    const json &calibration = report.at("calibration");
    EXPECT_EQ(calibration.at("status"), "ok");
    EXPECT_EQ(calibration.at("residuals").size(), 4u);
    EXPECT_GT(calibration.at("determinedCombinations").get<int>(), 0);
    // Taking the list away leaves the same noisy measurements and the same satellite errors, so a
    // difference between the two fixes is due to the calibration.
    json alone = scenario;
    alone.erase("references");
    writeFile(scratch / "alone.json", alone.dump());
    const json today = json::parse(runTool(scratch.path(), {"fix", "alone.json"}).out);
    EXPECT_FALSE(today.contains("calibration"));
    // One draw: the calibrated fix within its own ellipse, which is far smaller than that of refSite alone.
    const double semiMajor = report.at("quality").at("primary").at("semiMajorMeters").get<double>();
    // Three times the semi-major axis is a generous bound for a single draw. Since the axis itself
    // must be less than half of the other fix's, the bound cannot be met by reporting a larger
    // ellipse.
    EXPECT_LT(report.at("distanceFromEmitterMeters").at("primary").get<double>(), 3 * semiMajor);
    EXPECT_LT(2 * semiMajor, today.at("quality").at("primary").at("semiMajorMeters").get<double>());

    const ToolRun text = runTool(scratch.path(), {"fix", example("europe-references.json"), "--format", "text"});
    EXPECT_NE(text.out.find("calibration    4 references, ok"), std::string::npos) << text.out;
    // One of the listed sites, printed with four decimals, so the text report has to name the
    // references one by one and not just count them.
    EXPECT_NE(text.out.find("reference    59.9000°N 10.7000°E residual"), std::string::npos) << text.out;
}

TEST(Calibration, ReferencesNeedEveryDeviationAndTheHeightItsRange) {
    Scratch scratch;
    json scenario = json::parse(readFile(example("europe-references.json")));
    // One deviation is removed and the rest stay, so the message has to come from the missing one
    // and not from a block that is absent altogether.
    scenario["standardDeviations"].erase("satVelocityMetersPerSecond");
    writeFile(scratch / "no-prior.json", scenario.dump());
    const ToolRun noPrior = runTool(scratch.path(), {"fix", "no-prior.json"});
    // Exit code 2 stands for input that was refused, unlike the 3 of a search that ran and found
    // nothing.
    EXPECT_EQ(noPrior.exitCode, 2);
    EXPECT_NE(noPrior.err.find("\"references\" needs \"standardDeviations\""), std::string::npos) << noPrior.err;
    json high = json::parse(readFile(example("europe.json")));
    // The other half of the test uses a scenario without references, so the height is the one
    // thing that can be refused here.
    high["assumedHeightMeters"] = 20000;
    writeFile(scratch / "high.json", high.dump());
    EXPECT_EQ(runTool(scratch.path(), {"fix", "high.json"}).exitCode, 2);
}

// An emitter 1,500 m up: fixed at that assumed height it is found where it is.
TEST(Calibration, TheAssumedHeightPutsTheFixOnItsSurface) {
    Scratch scratch;
    const ToolRun simulated =
        runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--emitter", "24,41.5,1500"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    json scenario = json::parse(simulated.out);
    // Written before the height is added, so that the two files hold identical measurements and
    // differ in the assumed height alone.
    writeFile(scratch / "ground.json", scenario.dump());
    scenario["assumedHeightMeters"] = 1500;
    writeFile(scratch / "up.json", scenario.dump());
    const json ground = json::parse(runTool(scratch.path(), {"fix", "ground.json"}).out);
    const json up = json::parse(runTool(scratch.path(), {"fix", "up.json"}).out);
    // Searching on the ground for an emitter 1,500 m up moves the crossing by more than a
    // kilometre; the satellites see it at a slant, so height shows up as horizontal error.
    EXPECT_GT(ground.at("distanceFromEmitterMeters").at("primary").get<double>(), 1000);
    // A centimetre is enough here because the measurements have no noise: once the surface is
    // right, nothing but rounding is left.
    EXPECT_LT(up.at("distanceFromEmitterMeters").at("primary").get<double>(), 0.01);
    EXPECT_NEAR(up.at("primary").at("heightMeters").get<double>(), 1500, 1e-3);
}

}  // namespace
}  // namespace twostar::tool_test
