// What every kind of bad input yields at the C boundary. One row per kind of
// input, with what each export gives for it: the two lines an empty line or a
// documented line, the fix the 999 sentinel or a finite point. Every result
// also keeps the contract that holds whatever the input (support/contract.h),
// and the counted lines give the rows of the plain ones, and those whose
// crossings lie at -1. A second table holds what TwoStar_FIX gives.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "geodesy/geodesy.h"
#include "reference/literal_scan.h"
#include "support/contract.h"
#include "support/same_bits.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class LineGives {
    Empty,          // row count 0 and a null array
    AsValid,        // exactly the valid input's rows: the change does not reach this line
    SameCrossings,  // the valid rows to within the bisection's resolution: the line takes any unit
    EveryNode,      // a residual of exactly 0 everywhere: every swept row holds lonMin, lonMin + step
    WellFormed,     // no documented value; only the contract every line keeps
    LosesMinusOne,  // the first row's first crossing lies at exactly -1: the plain line cannot give it
};

enum class FixGives {
    None,     // both solutions (999, 999, 999)
    AsValid,  // exactly the valid input's fix: the fix never reads the incoming area
    Sound,    // no documented value; each solution 999 or a finite point on the globe
};

enum class NullArgument { None, Sat1, Sat2, Station1, Station2, RefSite, Area };

// The valid inputs: both lines cross inside the area, at the emitter.
struct Inputs {
    Scenario s = wideCrossing();
    SearchArea area = {44, 46, 18, 24};
    NullArgument null = NullArgument::None;
};

// For inputs that move the lines: wide enough to catch them somewhere.
constexpr SearchArea kWideArea = {20, 60, 0, 40};

struct BadInput {
    const char *name;
    void (*spoil)(Inputs &);
    LineGives tdoa, fdoa;
    FixGives fix;
};

// clang-format off
const BadInput kBadInputs[] = {
    // Null pointers are never dereferenced.
    {"NullSatellite1", [](Inputs &in) { in.null = NullArgument::Sat1; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    {"NullSatellite2", [](Inputs &in) { in.null = NullArgument::Sat2; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    {"NullStation1", [](Inputs &in) { in.null = NullArgument::Station1; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    {"NullStation2", [](Inputs &in) { in.null = NullArgument::Station2; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    {"NullReferenceSite", [](Inputs &in) { in.null = NullArgument::RefSite; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    {"NullArea", [](Inputs &in) { in.null = NullArgument::Area; }, LineGives::Empty, LineGives::Empty, FixGives::None},

    // Areas: a bound that is not finite, or an area with nothing to sweep, gives
    // the empty line; a sweep whose step no longer moves it ends there.
    {"NanLatMin", [](Inputs &in) { in.area.latMin = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"NanLatMax", [](Inputs &in) { in.area.latMax = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"NanLonMin", [](Inputs &in) { in.area.lonMin = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"NanLonMax", [](Inputs &in) { in.area.lonMax = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"InfiniteLatMin", [](Inputs &in) { in.area.latMin = -kInf; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"InfiniteLatMax", [](Inputs &in) { in.area.latMax = kInf; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"InfiniteLonMin", [](Inputs &in) { in.area.lonMin = -kInf; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"InfiniteLonMax", [](Inputs &in) { in.area.lonMax = kInf; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"InvertedLatitudes", [](Inputs &in) { in.area = {46, 44, 18, 24}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"EqualLongitudes", [](Inputs &in) { in.area = {44, 46, 18, 18}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"InvertedLongitudes", [](Inputs &in) { in.area = {44, 46, 24, 18}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"LatitudesTheStepCannotMove", [](Inputs &in) { in.area = {1e17, 1e18, 18, 24}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"LatitudesUpToTheLargestDouble", [](Inputs &in) { in.area = {1e300, DBL_MAX, 18, 24}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    // Each row scans one cell of width zero, which brackets no sign change.
    {"LongitudesTheStepCannotMove", [](Inputs &in) { in.area = {44, 46, 1e17, 1e18}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"LongitudesUpToTheLargestDouble", [](Inputs &in) { in.area = {44, 46, 1e300, DBL_MAX}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"BoundsOf1e308", [](Inputs &in) { in.area = {-1e308, 1e308, -1e308, 1e308}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    // A row beyond a pole or a second turn is no place on the Earth.
    {"LatitudesBeyondTheSouthPole", [](Inputs &in) { in.area = {-90.5, 46, 18, 24}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"LatitudesBeyondTheNorthPole", [](Inputs &in) { in.area = {44, 90.5, 18, 24}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    {"LongitudesWiderThanATurn", [](Inputs &in) { in.area = {44, 46, 18, 378.5}; }, LineGives::Empty, LineGives::Empty, FixGives::AsValid},
    // -1 is the plain lines' mark of an empty slot: a crossing there reads as none.
    {"CrossingAtMinusOne", [](Inputs &in) { in.s = onTheReferenceSite({-1, 45, 0}); in.area = {45, 45.5, -1, 1}; }, LineGives::LosesMinusOne, LineGives::LosesMinusOne, FixGives::Sound},

    // Measurements: a residual that is not a number, or that is the same
    // infinity or huge value everywhere, brackets nothing; an empty line leaves
    // the fix without a solution.
    {"NanTimeDifference", [](Inputs &in) { in.s.dtoTarget = kNan; }, LineGives::Empty, LineGives::AsValid, FixGives::None},
    {"InfiniteReferenceTime", [](Inputs &in) { in.s.dtoRef = kInf; }, LineGives::Empty, LineGives::AsValid, FixGives::None},
    {"TimeDifferenceOf1e308", [](Inputs &in) { in.s.dtoTarget = 1e308; }, LineGives::Empty, LineGives::AsValid, FixGives::None},
    {"NanFrequencyDifference", [](Inputs &in) { in.s.dfoTarget = kNan; }, LineGives::AsValid, LineGives::Empty, FixGives::None},
    {"FrequencyDifferenceOf1e308", [](Inputs &in) { in.s.dfoTarget = 1e308; }, LineGives::AsValid, LineGives::Empty, FixGives::None},
    {"NanUplinkFrequency", [](Inputs &in) { in.s.fUpTarget = kNan; }, LineGives::AsValid, LineGives::Empty, FixGives::None},
    // The normal matrix's last pivot falls below the absolute singularity test.
    {"FrequenciesInKilohertz", [](Inputs &in) { in.s = withFrequencyUnit(in.s, 1e3); }, LineGives::AsValid, LineGives::SameCrossings, FixGives::None},
    {"FrequenciesInMegahertz", [](Inputs &in) { in.s = withFrequencyUnit(in.s, 1e6); }, LineGives::AsValid, LineGives::SameCrossings, FixGives::None},

    // Satellites.
    {"NanSatellitePosition", [](Inputs &in) { in.s.sat1.x = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    {"InfiniteSatelliteVelocity", [](Inputs &in) { in.s.sat2.vx = kInf; }, LineGives::AsValid, LineGives::Empty, FixGives::None},
    // Distances overflow to infinity: the path difference is infinity minus
    // infinity, while the satellite's unit vectors, d * (1 / inf), are zero.
    {"SatellitePositionOf1e308", [](Inputs &in) { in.area = kWideArea; in.s.sat1.x = in.s.sat1.y = in.s.sat1.z = 1e308; }, LineGives::Empty, LineGives::WellFormed, FixGives::None},
    // No Doppler shift anywhere; the measured difference is the same bias twice.
    {"SatellitesAtRest", [](Inputs &in) { in.s = satellitesAtRest(); }, LineGives::AsValid, LineGives::EveryNode, FixGives::None},
    {"SubnormalVelocities", [](Inputs &in) { in.area = kWideArea; for (SatState *sat : {&in.s.sat1, &in.s.sat2}) sat->vx = sat->vy = sat->vz = std::numeric_limits<double>::denorm_min(); }, LineGives::AsValid, LineGives::WellFormed, FixGives::None},
    {"SatelliteInsideTheEarth", [](Inputs &in) { in.area = kWideArea; in.s.sat1.x *= 0.1; in.s.sat1.y *= 0.1; }, LineGives::WellFormed, LineGives::WellFormed, FixGives::Sound},
    // One relay path twice, measured so: the Doppler terms cancel exactly, the
    // path lengths only to rounding.
    {"IdenticalRelayPaths", [](Inputs &in) { in.s = makeScenario([] { Setup u; u.sat2 = u.sat1; u.station2 = u.station1; return u; }()); }, LineGives::WellFormed, LineGives::EveryNode, FixGives::None},
    // Zero distance from satellite 1 to the first grid node: its unit vector there is 0 * inf.
    {"SatelliteOnAGridNode", [](Inputs &in) { in.area = kWideArea; const EcefVector p = geoToEcef({in.area.lonMin, in.area.latMin, 0}); in.s.sat1.x = p.x; in.s.sat1.y = p.y; in.s.sat1.z = p.z; }, LineGives::WellFormed, LineGives::WellFormed, FixGives::Sound},

    // Stations and the reference site.
    {"NanStationLatitude", [](Inputs &in) { in.s.station1.lat = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::None},
    // As a satellite at 1e308: the station's downlink term drops out of the Doppler difference.
    {"StationHeightOf1e308", [](Inputs &in) { in.area = kWideArea; in.s.station2.height = 1e308; }, LineGives::Empty, LineGives::WellFormed, FixGives::None},
    {"NanReferenceSite", [](Inputs &in) { in.s.refSite.lon = kNan; }, LineGives::Empty, LineGives::Empty, FixGives::None},
};
// clang-format on

template <class T>
const T *unlessNull(const Inputs &in, NullArgument argument, const T &value) {
    return in.null == argument ? nullptr : &value;
}

enum class Which { Tdoa, Fdoa };

double stepOf(Which which) { return which == Which::Tdoa ? kTdoaStep : kFdoaStep; }

// Through TwoStar_SCX and TwoStar_PCX, or their counted forms for a CountedLine.
// The out-parameters start poisoned, so that one left unwritten shows.
template <class Row>
void trace(const Inputs &in, Which which, RowArray<Row> &line) {
    constexpr bool counted = std::is_same_v<Row, CountedRow>;
    const Scenario &s = in.s;
    double poison[3] = {};
    double *rows = poison;
    int count = -7;
    const SatState *sat1 = unlessNull(in, NullArgument::Sat1, s.sat1);
    const SatState *sat2 = unlessNull(in, NullArgument::Sat2, s.sat2);
    const GeoPoint *station1 = unlessNull(in, NullArgument::Station1, s.station1);
    const GeoPoint *station2 = unlessNull(in, NullArgument::Station2, s.station2);
    const GeoPoint *refSite = unlessNull(in, NullArgument::RefSite, s.refSite);
    const SearchArea *area = unlessNull(in, NullArgument::Area, in.area);
    if (which == Which::Tdoa)
        (counted ? TwoStar_SCXN : TwoStar_SCX)(sat1, sat2, station1, station2, refSite, area, s.dtoTarget,
                                               s.dtoRef, &rows, &count);
    else
        (counted ? TwoStar_PCXN : TwoStar_PCX)(sat1, sat2, station1, station2, refSite, area, s.dfoTarget,
                                               s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef,
                                               &rows, &count);
    EXPECT_NE(rows, poison) << "the row array left unwritten";
    EXPECT_NE(count, -7) << "the row count left unwritten";
    line.rows = rows == poison ? nullptr : rows;
    line.count = count;
}

struct FixCall {
    FixResult result;
    SearchArea area;  // as the call left it
};

FixCall fixOf(const Inputs &in) {
    const Scenario &s = in.s;
    FixCall call = {{{kNan, kNan, kNan}, {kNan, kNan, kNan}}, in.area};
    TwoStar_DTFO_DW(unlessNull(in, NullArgument::Sat1, s.sat1), unlessNull(in, NullArgument::Sat2, s.sat2),
                    unlessNull(in, NullArgument::Station1, s.station1),
                    unlessNull(in, NullArgument::Station2, s.station2),
                    unlessNull(in, NullArgument::RefSite, s.refSite),
                    in.null == NullArgument::Area ? nullptr : &call.area, s.dtoTarget, s.dfoTarget,
                    s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &call.result);
    return call;
}

// The rows of a sweep from latMin by repeated addition of the step.
void expectEveryNode(const Line &line, const SearchArea &area, double step) {
    ASSERT_GT(line.count, 0);
    EXPECT_EQ(line[0].lat, area.latMin);
    for (int i = 0; i < line.count; ++i) {
        if (i > 0) {
            EXPECT_EQ(line[i].lat, line[i - 1].lat + step) << "row " << i;
        }
        EXPECT_EQ(line[i].lonA, area.lonMin) << "row " << i;
        EXPECT_EQ(line[i].lonB, area.lonMin + step) << "row " << i;
    }
    EXPECT_GT(line[line.count - 1].lat + step, area.latMax);
}

// The line of the valid records over the bad input's area.
void traceValid(const Inputs &bad, Which which, Line &line) {
    Inputs valid;
    valid.area = bad.area;
    trace(valid, which, line);
    ASSERT_GT(line.count, 0) << "the valid records must give a line there";
}

// The counted line of the same inputs: the contract of its own, and the
// plain line's rows once -1 marks its empty slots.
void expectCountedLine(const Inputs &bad, Which which, const Line &plain, CountedLine &counted) {
    trace(bad, which, counted);
    const char *broken = countedLineViolation(bad.area, stepOf(which), counted.rows, counted.count);
    EXPECT_EQ(broken, nullptr) << broken;
    const std::vector<LineRow> marked = literal::marked({counted.begin(), counted.end()});
    ASSERT_EQ(static_cast<int>(marked.size()), plain.count);
    if (plain.count > 0) {
        EXPECT_EQ(std::memcmp(marked.data(), plain.rows, sizeof(LineRow) * plain.count), 0);
    }
}

void expectLine(LineGives expected, const Inputs &bad, Which which) {
    const double step = stepOf(which);
    Line got;
    trace(bad, which, got);
    const char *broken = lineViolation(bad.area, step, got.rows, got.count);
    EXPECT_EQ(broken, nullptr) << broken;
    CountedLine counted;
    expectCountedLine(bad, which, got, counted);

    Line reference;
    switch (expected) {
        case LineGives::Empty:
            EXPECT_EQ(got.count, 0);
            EXPECT_EQ(got.rows, nullptr);
            break;
        case LineGives::AsValid:
            traceValid(bad, which, reference);
            EXPECT_TRUE(sameRows({reference.begin(), reference.end()}, got.begin(), got.count));
            break;
        case LineGives::SameCrossings:
            traceValid(bad, which, reference);
            ASSERT_EQ(got.count, reference.count);
            for (int i = 0; i < got.count; ++i) {
                // Both are last midpoints of six halvings around the same crossing.
                const double resolution = step / 32;
                EXPECT_EQ(got[i].lat, reference[i].lat);
                EXPECT_NEAR(got[i].lonA, reference[i].lonA, resolution) << "row " << i;
                EXPECT_NEAR(got[i].lonB, reference[i].lonB, resolution) << "row " << i;
            }
            break;
        case LineGives::EveryNode:
            expectEveryNode(got, bad.area, step);
            break;
        case LineGives::WellFormed:
            break;
        case LineGives::LosesMinusOne:
            ASSERT_GT(counted.count, 0);
            EXPECT_EQ(counted[0].lat, bad.area.latMin);
            EXPECT_EQ(counted[0].lonA, -1);
            break;
    }
}

void expectFix(FixGives expected, const Inputs &bad) {
    const FixCall got = fixOf(bad);
    for (const GeoPoint *solution : {&got.result.primary, &got.result.secondary}) {
        const char *broken = solutionViolation(*solution);
        EXPECT_EQ(broken, nullptr) << broken;
    }
    if (bad.null == NullArgument::None) {
        EXPECT_EQ(got.area.latMin, -60);
        EXPECT_EQ(got.area.latMax, 60);
        EXPECT_EQ(got.area.lonMin, 0);
        EXPECT_EQ(got.area.lonMax, 150);
    }
    switch (expected) {
        case FixGives::None:
            EXPECT_TRUE(isNoSolution(got.result.primary));
            EXPECT_TRUE(isNoSolution(got.result.secondary));
            break;
        case FixGives::AsValid: {
            const FixCall reference = fixOf(Inputs{});
            ASSERT_FALSE(isNoSolution(reference.result.primary)) << "the valid inputs must give a fix";
            EXPECT_TRUE(sameBits(got.result.primary, reference.result.primary));
            EXPECT_TRUE(sameBits(got.result.secondary, reference.result.secondary));
            break;
        }
        case FixGives::Sound:
            break;
    }
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, YieldTheDocumentedResult) {
    const BadInput &kind = GetParam();
    Inputs bad;
    kind.spoil(bad);
    {
        SCOPED_TRACE("time-difference line");
        expectLine(kind.tdoa, bad, Which::Tdoa);
    }
    {
        SCOPED_TRACE("frequency-difference line");
        expectLine(kind.fdoa, bad, Which::Fdoa);
    }
    {
        SCOPED_TRACE("fix");
        expectFix(kind.fix, bad);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput> &info) { return info.param.name; });

// What TwoStar_FIX gives at the edges of its grids and of its solutions.
struct FixEdge {
    const char *name;
    Scenario (*scenario)();
    FixGrid grid;
    int primary, secondary;  // statuses
};

constexpr FixGrid kStandardGrid = TWOSTAR_STANDARD_GRID;

// clang-format off
const FixEdge kFixEdges[] = {
    // The grid's rows must lie on the Earth, as those of the line exports.
    {"AreaBeyondTheSouthPole", wideCrossing, {{-90.5, 46, 18, 24}, 0.1, 0.3}, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT},
    {"AreaBeyondTheNorthPole", wideCrossing, {{44, 90.5, 18, 24}, 0.1, 0.3}, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT},
    {"AreaWiderThanATurn", wideCrossing, {{44, 46, 18, 378.5}, 0.1, 0.3}, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT},
    // The grid's one row has both lines' only crossings at exactly -1: counted, they give the site.
    {"CrossingAtMinusOne", [] { return onTheReferenceSite({-1, 45, 0}); }, {{45, 45, -1, 1}, 0.1, 0.3}, TWOSTAR_FIX_FOUND, TWOSTAR_FIX_NO_SECOND_CROSSING},
    // Lines crossing at 3 degrees stay close beyond the box: the secondary's refinement ends on the primary.
    {"SecondaryOnThePrimary", shallowCrossing, kStandardGrid, TWOSTAR_FIX_FOUND, TWOSTAR_FIX_SAME_AS_PRIMARY},
};
// clang-format on

class FixEdges : public ::testing::TestWithParam<FixEdge> {};

TEST_P(FixEdges, YieldTheDocumentedStatuses) {
    const FixEdge &edge = GetParam();
    const Scenario s = edge.scenario();
    const Measurement m = measurementOf(s);
    FixReport report;
    TwoStar_FIX(&m, &edge.grid, &report);
    const char *broken = fixReportViolation(report);
    EXPECT_EQ(broken, nullptr) << broken;
    EXPECT_EQ(report.primary.status, edge.primary);
    EXPECT_EQ(report.secondary.status, edge.secondary);
    if (edge.primary == TWOSTAR_FIX_FOUND) {
        // Every crossing of these lies at the emitter or the reference site.
        const GeoPoint &at = s.dtoTarget == s.dtoRef ? s.refSite : s.emitter;
        EXPECT_NEAR(report.primary.point.lon, at.lon, 1e-9);
        EXPECT_NEAR(report.primary.point.lat, at.lat, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FixEdges, ::testing::ValuesIn(kFixEdges),
                         [](const ::testing::TestParamInfo<FixEdge> &info) { return info.param.name; });

// The out-pointers: the empty result goes through whichever is non-null.
TEST(BadOutPointers, TheEmptyResultGoesThroughTheOthers) {
    const Inputs in;
    const Scenario &s = in.s;
    double unwritten = 0;
    double *rows = &unwritten;
    int count = -1;
    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &in.area, s.dtoTarget, s.dtoRef,
                nullptr, &count);
    EXPECT_EQ(count, 0);
    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &in.area, s.dfoTarget, s.dfoRef,
                s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &rows, nullptr);
    EXPECT_EQ(rows, nullptr);
    // Neither may be dereferenced; the sanitizers see it if one is.
    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &in.area, s.dtoTarget, s.dtoRef,
                nullptr, nullptr);
    SearchArea area = in.area;
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget,
                    s.dfoTarget, s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef,
                    nullptr);
    TwoStar_DTFO_DW(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s.dtoTarget, s.dfoTarget, s.dtoRef,
                    s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, nullptr);
    freeBuff(nullptr);
}

}  // namespace
}  // namespace twostar::testing
