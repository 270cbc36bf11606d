// The fast path of the exports against the literal reference path, bit for
// bit, on seeded random scenarios and areas.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fix/coarse.h"
#include "lines/lines.h"
#include "reference/literal.h"
#include "support/random_scenarios.h"
#include "support/same_bits.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

std::string describe(const Scenario &s, const SearchArea &a) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "sat1 (%.17g %.17g %.17g | %.17g %.17g %.17g) sat2 (%.17g %.17g %.17g | %.17g %.17g %.17g) "
                  "area (%.17g %.17g %.17g %.17g)",
                  s.sat1.x, s.sat1.y, s.sat1.z, s.sat1.vx, s.sat1.vy, s.sat1.vz, s.sat2.x, s.sat2.y, s.sat2.z,
                  s.sat2.vx, s.sat2.vy, s.sat2.vz, a.latMin, a.latMax, a.lonMin, a.lonMax);
    return text;
}

// A row's fields, with the count where the row carries one.
std::vector<double> fieldsOf(const LineRow &r) { return {r.lat, r.lonA, r.lonB}; }
std::vector<double> fieldsOf(const CountedRow &r) { return {r.lat, r.lonA, r.lonB, r.crossings}; }
std::vector<double> fieldsOf(const TracedRow &r) {
    return {r.lat, r.lonA, r.lonB, static_cast<double>(r.crossings())};
}

std::string text(const std::vector<double> &fields) {
    std::string t = "(";
    for (double f : fields) {
        char value[32];
        std::snprintf(value, sizeof value, "%s%.17g", t.size() > 1 ? " " : "", f);
        t += value;
    }
    return t + ")";
}

// Empty string when equal bit for bit, else the first difference.
template <class Expected, class Actual>
std::string difference(const std::vector<Expected> &expected, const Actual &actual) {
    const auto size = static_cast<std::size_t>(std::distance(std::begin(actual), std::end(actual)));
    if (expected.size() != size) return "row count " + std::to_string(size) + " instead of " + std::to_string(expected.size());
    auto row = std::begin(actual);
    for (std::size_t i = 0; i < size; ++i, ++row) {
        const std::vector<double> e = fieldsOf(expected[i]), a = fieldsOf(*row);
        for (std::size_t f = 0; f < e.size(); ++f)
            if (!sameBits(e[f], a[f])) {
                char where[128];
                std::snprintf(where, sizeof where, "row %zu field %zu: %.17g instead of %.17g", i, f, a[f], e[f]);
                return where + (": " + text(a) + " instead of " + text(e));
            }
    }
    return "";
}

template <class Row>
std::string difference(const std::vector<Row> &expected, const RowArray<Row> &actual) {
    if (expected.empty() != (actual.rows == nullptr)) return "null array mismatch";
    return difference(expected, std::vector<Row>(actual.begin(), actual.end()));
}

// What an export gives for the literal rows: those rows where the area lies on the Earth, else none.
template <class Row>
std::vector<Row> exported(const SearchArea &area, std::vector<Row> rows) {
    if (!onTheEarth(area)) rows.clear();
    return rows;
}

// The sweep on any area, and all four line exports, against the literal rows.
void expectSameLines(const Scenario &s, const SearchArea &area) {
    const std::vector<CountedRow> tdoa = literal::traceTdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite,
                                                            area, s.dtoTarget, s.dtoRef);
    const std::vector<CountedRow> fdoa =
        literal::traceFdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, area, s.dfoTarget, s.dfoRef,
                           s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef);
    const Residuals rho = residualsOf(s);
    EXPECT_EQ(difference(tdoa, traceLine(area, rho.tdoa)), "") << "time-difference sweep, " << describe(s, area);
    EXPECT_EQ(difference(fdoa, traceLine(area, rho.fdoa)), "") << "frequency-difference sweep, " << describe(s, area);
    const Lines lines(s, area);
    EXPECT_EQ(difference(exported(area, literal::marked(tdoa)), lines.tdoa), "") << "TwoStar_SCX, " << describe(s, area);
    EXPECT_EQ(difference(exported(area, literal::marked(fdoa)), lines.fdoa), "") << "TwoStar_PCX, " << describe(s, area);
    EXPECT_EQ(difference(exported(area, tdoa), lines.countedTdoa), "") << "TwoStar_SCXN, " << describe(s, area);
    EXPECT_EQ(difference(exported(area, fdoa), lines.countedFdoa), "") << "TwoStar_PCXN, " << describe(s, area);
}

// Both lines on grids of the given step, the sweep against the literal one.
void expectSameLinesWithStep(const Scenario &s, const SearchArea &area, double step) {
    const std::string where = "step " + std::to_string(step) + ", " + describe(s, area);
    const std::vector<CountedRow> tdoa =
        literal::traceTdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, area, s.dtoTarget, s.dtoRef,
                           literal::CellEnds::evaluated, step);
    const std::vector<CountedRow> fdoa = literal::traceFdoa(
        s.sat1, s.sat2, s.station1, s.station2, s.refSite, area, s.dfoTarget, s.dfoRef, s.fUpTarget,
        s.fDownTarget, s.fUpRef, s.fDownRef, literal::CellEnds::evaluated, step);
    const Residuals rho = residualsOf(s);
    EXPECT_EQ(difference(tdoa, traceLine(area, step, rho.tdoa)), "") << "time-difference line, " << where;
    EXPECT_EQ(difference(fdoa, traceLine(area, step, rho.fdoa)), "") << "frequency-difference line, " << where;
}

void expectSameFix(const Scenario &s) {
    const FixResult expected = literal::fix(s.sat1, s.sat2, s.station1, s.station2, s.refSite, s.dtoTarget,
                                            s.dfoTarget, s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget,
                                            s.fUpRef, s.fDownRef);
    const FixResult actual = fix(s);
    const double *e = &expected.primary.lon, *a = &actual.primary.lon;
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(sameBits(e[i], a[i])) << "field " << i << ": " << a[i] << " instead of " << e[i] << ", "
                                          << describe(s, {});
}


TEST(Exactness, LinesOnRandomScenariosAndAreas) {
    RandomScenarios random(20261222);
    for (int i = 0; i < 300; ++i) {
        const Scenario s = random.next();
        expectSameLines(s, random.area(s));
        if (HasFailure()) return;
    }
}

// The benchmark also times the reference with each node's residual carried
// to the next cell: it must be the same computation.
TEST(Exactness, CarriedReferenceResidualsGiveTheSameRows) {
    RandomScenarios random(8);
    for (int i = 0; i < 30; ++i) {
        const Scenario s = random.next();
        const SearchArea area = random.area(s);
        const auto tdoa = [&](literal::CellEnds ends) {
            return literal::traceTdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, area, s.dtoTarget,
                                      s.dtoRef, ends);
        };
        const auto fdoa = [&](literal::CellEnds ends) {
            return literal::traceFdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, area, s.dfoTarget,
                                      s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, ends);
        };
        for (const auto &trace : {std::function(tdoa), std::function(fdoa)}) {
            const std::vector<CountedRow> evaluated = trace(literal::CellEnds::evaluated);
            const std::vector<CountedRow> carried = trace(literal::CellEnds::carried);
            ASSERT_EQ(evaluated.size(), carried.size()) << describe(s, area);
            for (std::size_t r = 0; r < evaluated.size(); ++r)
                ASSERT_TRUE(sameBits(evaluated[r], carried[r])) << "row " << r << ", " << describe(s, area);
        }
    }
}

TEST(Exactness, LinesOverTheWholeFixArea) {
    RandomScenarios random(7);
    for (int i = 0; i < 6; ++i) expectSameLines(random.next(), {-60, 60, 0, 150});
}

TEST(Exactness, FixesOnStandardAndRandomScenarios) {
    for (const Scenario &s : {wideCrossing(), shallowCrossing(), mirrorSolution(), noCrossing()}) expectSameFix(s);
    RandomScenarios random(42);
    for (int i = 0; i < 8; ++i) expectSameFix(random.next());
}

// Grids of any step, and areas past the antimeridian, as a fix over any grid
// traces them: the fast sweep against the literal one with the same step.
TEST(Exactness, LinesOnRandomGrids) {
    RandomScenarios random(2027);
    for (int i = 0; i < 60; ++i) {
        const Scenario s = random.next();
        const double step = std::exp(random.uniform(std::log(0.02), std::log(1.0)));
        // Some ten thousand cells at most, so that the literal sweep stays quick.
        const double height = step * random.uniform(1, 100), width = step * random.uniform(1, 100);
        const double latMin = s.emitter.lat - random.uniform(0, height);
        const double lonMin = s.emitter.lon - random.uniform(0, width) + (random.chance(0.3) ? 360 : 0);
        const SearchArea area = {latMin, latMin + height, lonMin, lonMin + width};
        expectSameLinesWithStep(s, area, step);
        if (HasFailure()) return;
    }
}

// A reference site on a grid node, with equal target and reference
// measurements and carriers, puts an exact zero of both residuals there.
TEST(Exactness, ZeroResidualsAtNodes) {
    RandomScenarios random(99);
    for (int i = 0; i < 20; ++i) {
        Scenario s = random.next();
        const double lat = -30 + i * 2.5, lon = 10 + i * 3.5;
        s.refSite = {lon, lat, 0};
        s.dtoTarget = s.dtoRef;
        s.dfoTarget = s.dfoRef;
        s.fUpTarget = s.fUpRef;
        s.fDownTarget = s.fDownRef;
        expectSameLines(s, {lat, lat + 1, lon, lon + 2});
        expectSameLines(s, {lat - 0.9, lat + 1, lon - 1.2, lon + 2});
    }
}

// Rows that graze a line where it turns back in latitude: the two crossings
// of a row come together and may fall into one cell.
TEST(Exactness, RowsTangentToALine) {
    RandomScenarios random(5);
    int grazing = 0;
    for (int i = 0; i < 40 && grazing < 30; ++i) {
        const Scenario s = random.next();
        const SearchArea coarse = {-60, 60, 0, 150};
        const std::vector<CountedRow> rows = literal::traceFdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite,
                                                             coarse, s.dfoTarget, s.dfoRef, s.fUpTarget,
                                                             s.fDownTarget, s.fUpRef, s.fDownRef);
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            const bool turns = rows[r].crossings != rows[r + 1].crossings;
            if (!turns) continue;
            const double lonMin = std::min(rows[r].lonA, rows[r + 1].lonA) - 2;
            for (double f = 0.05; f < 1; f += 0.3)
                expectSameLines(s, {rows[r].lat + f * 0.3, rows[r].lat + f * 0.3 + 0.6, lonMin, lonMin + 12});
            ++grazing;
        }
    }
    EXPECT_GT(grazing, 0);
}

// Geometries far from the geostationary one: satellites low, inside the
// Earth or fast, sites high above the ground, areas over the poles. The skip
// bounds widen or switch off; the rows stay those of the plain scan.
TEST(Exactness, UnusualGeometries) {
    RandomScenarios random(17);
    for (int i = 0; i < 120; ++i) {
        testing::Setup u = random.setup();
        const double radius = std::exp(random.uniform(std::log(1e5), std::log(1e8)));  // m from the centre
        const double scale = radius / kGeostationaryRadius;
        for (SatState *sat : {&u.sat1, &u.sat2}) {
            sat->x *= scale * random.uniform(0.9, 1.1);
            sat->y *= scale * random.uniform(0.9, 1.1);
            sat->z += random.uniform(-1e6, 1e6);
            const double speed = std::exp(random.uniform(std::log(1e-3), std::log(1e4)));
            sat->vx *= speed;
            sat->vy *= speed;
            sat->vz *= speed;
        }
        u.station1.height = random.uniform(0, 2e7);
        u.refSite.height = random.uniform(-1e4, 1e6);
        const double latMin = random.uniform(-120, 80), height = random.uniform(0.1, 40);
        const double lonMin = random.uniform(-200, 180), width = random.uniform(0.1, 60);
        // The lines pass through the emitter, so put it in the area.
        u.emitter = {lonMin + random.uniform(0, width), latMin + random.uniform(0, height), 0};
        expectSameLines(makeScenario(u), {latMin, latMin + height, lonMin, lonMin + width});
        if (HasFailure()) return;
    }
}

// Inputs the line fuzzer found where the fast scan once broke from the plain
// one: the date, the cause in a line, the scenario (its time measurements 0)
// and the area.
struct FuzzerFind {
    const char *date;
    const char *cause;
    Scenario scenario;
    SearchArea area;
};

constexpr double kHugeCarrier = 2.77448001762435e+180, kLargeCarrier = 5.1429126632076458e+25;

// clang-format off
const FuzzerFind kFuzzerFinds[] = {
    {"2026-12-22", "an uplink of -DBL_MAX overflowed the residual, and the second-order bound, squaring a slope near 1e300, cleared cells with crossings",
     {.sat1 = {1.0010242311501079e-316, 7321731.6306350231, 1.3798065431172587e-309, -1.688, -0.35501478195190428, 3.3265459576901929e-111},
      .sat2 = {41083507.003255799, -3.3697044965692027e-08, 3.2378592100206092e-319, -1, -3.6558128206404493e-265, 0.033000000025009329},
      .station1 = {8.6, 50.1, -0.035156249997726263}, .station2 = {9.1000000000002714, 49.7, 250}, .refSite = {2.35, 48.85, 35},
      .dfoTarget = -14745.600000000093, .dfoRef = -1.242804376488948, .fUpTarget = -1.7976931348623157e+308},
     {15.66, 16.66, 6.1503992684024278e-144, 245.7}},
    {"2026-12-22", "a subnormal velocity left V . u few digits, which a carrier of 2.8e180 scaled past the relative rounding allowance",
     {.sat1 = {41523603.484940261, 7321731.6306350259, 0, 0, 0, 0},
      .sat2 = {41164712.767118089, 9125997.1096997876, 0, 0, 0, 4.6797897974082873e-320},
      .station1 = {8.6, 50.1, 120}, .station2 = {9.1, 49.7, 250}, .refSite = {2.35, 48.85, 35},
      .dfoTarget = kHugeCarrier, .dfoRef = kHugeCarrier, .fUpTarget = kHugeCarrier, .fDownTarget = kHugeCarrier, .fUpRef = kHugeCarrier, .fDownRef = kHugeCarrier},
     {-180, 180, 20, 21}},
    {"2026-12-22", "a speed of 4.5e-197 m/s squared to zero in the bound, which then took the residual for constant along a row that crosses",
     {.sat1 = {41523603.484940261, 7321731.6306350259, 0, 0, 0, 0},
      .sat2 = {41164712.767118089, 5.0765044004013185e-302, 4.9406564584124654e-324, -4.5149881304341798e-197, 0, 4.6797897974082873e-320},
      .station1 = {2201.6, 1.8116968557314105e-307, 1.8284066389071139e-307}, .station2 = {1.7812759240721319e-307, 1.8115338864546639e-307, 1.8085243871440857e-307},
      .refSite = {4.6709862974712425e-305, 1.8246040224497041e-307, 1.802657493181228e-307},
      .dfoTarget = kLargeCarrier, .dfoRef = kLargeCarrier, .fUpTarget = kLargeCarrier, .fDownTarget = kLargeCarrier, .fUpRef = kLargeCarrier, .fDownRef = kLargeCarrier},
     {1.8030920779192146e-307, 360.0000000000079, 3.0390017697622839e-100, 0.9}},
    {"2026-12-22", "residuals near 1e-180 squared to nothing in the second-order bound, whose root reached past a zero at longitude 180",
     {.sat1 = {41523603.484940261, 7321731.6306350259, 0, 0, 0, 0},
      .sat2 = {7767029.0958897611, 5.0765044004013185e-302, 1.1405727376438833e-310, -4.5149881304341798e-197, 0, 4.6797897974082873e-320},
      .station1 = {2201.6, 1.8116968557314105e-307, 1.8284066389071139e-307}, .station2 = {1.7812759240721319e-307, 1.8115338864546639e-307, 2.3803187830151455e-237},
      .refSite = {-1.4138588637108616e-110, 1.3873713303015755e-312, 0},
      .dfoTarget = kLargeCarrier, .dfoRef = kLargeCarrier, .fUpTarget = kLargeCarrier, .fDownTarget = kLargeCarrier, .fUpRef = kLargeCarrier, .fDownRef = kLargeCarrier},
     {0, 1.803316136286377e-130, 3.0390011798595185e-100, 1228.7999999999051}},
};
// clang-format on

TEST(Exactness, FuzzerFinds) {
    for (const FuzzerFind &find : kFuzzerFinds) {
        SCOPED_TRACE(std::string(find.date) + ": " + find.cause);
        expectSameLines(find.scenario, find.area);
    }
}

// 2026-12-24: accumulated longitudes lie up to half a unit in their last
// place farther apart than the step, which the skip bound's allowance for
// the node spacing missed for steps below 1e-5 degrees near longitude 180:
// the crossing of this row was stepped over.
TEST(Exactness, NodesFartherApartThanTheStep) {
    testing::Setup u;
    u.sat1 = testing::geostationary(180, {0, -3, 0});
    u.sat2 = testing::geostationary(170, {0, 0, 0});
    u.station1 = {175, 5, 0};
    u.station2 = {172, 5, 0};
    u.refSite = {177, 10, 0};
    u.emitter = {180, 0, 0};
    expectSameLinesWithStep(makeScenario(u), {0, 0, 179.99995, 180.00005}, 3518.6 * 0x1p-45);
}

// 2026-12-24: the short Taylor series that places a bisection midpoint from
// its cell's start is accurate to 3e-9 m within a degree, to 1.7 km at 60:
// over cells of tens of degrees its residual took the wrong sign.
TEST(Exactness, CellsTensOfDegreesWide) {
    RandomScenarios random(2412);
    for (int i = 0; i < 60; ++i) {
        const Scenario s = random.next();
        const double step = random.uniform(45, 90);
        expectSameLinesWithStep(s, {-80, 80, -180, 180}, step);
        if (HasFailure()) return;
    }
}

// Where the path difference is largest on the Earth (a coarse search), the
// time-difference line closes around that point.
GeoPoint pathDifferenceMaximum(const Scenario &s) {
    const TdoaResidual rho = residualsOf(s).tdoa;
    GeoPoint best = {0, 0, 0};
    double largest = -INFINITY;
    for (double lat = -88; lat <= 88; lat += 0.5)
        for (double lon = -180; lon < 180; lon += 0.5)
            if (const double value = rho(geoToEcef({lon, lat, 0})); value > largest) {
                largest = value;
                best = {lon, lat, 0};
            }
    return best;
}

// A line that closes around that maximum, in an area whose western edge cuts
// it: the western side leaves the area and comes back, so a row's first
// crossing lies far west of the one before. The crossings of the rows before
// cannot guide the scan there.
TEST(Exactness, FirstCrossingJumpsWest) {
    const testing::Setup u;
    const GeoPoint top = pathDifferenceMaximum(makeScenario(u));
    for (const double offset : {1.0, 3.0, 6.0}) {
        testing::Setup loop = u;
        loop.emitter = {top.lon + offset, top.lat, 0};
        const Scenario s = makeScenario(loop);
        const SearchArea around = {top.lat - 20, top.lat + 20, top.lon - 20, top.lon + 20};
        const auto literalRows = [&](const SearchArea &area) {
            return literal::traceTdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, area, s.dtoTarget,
                                      s.dtoRef);
        };
        double west = INFINITY;
        for (const CountedRow &row : literalRows(around)) west = std::min(west, row.lonA);
        const SearchArea cut = {around.latMin, around.latMax, (west + top.lon) / 2, around.lonMax};
        const std::vector<CountedRow> rows = literalRows(cut);
        int jumps = 0;
        for (std::size_t r = 1; r < rows.size(); ++r) jumps += rows[r].lonA < rows[r - 1].lonA - 0.2;  // two cells
        EXPECT_GT(jumps, 0) << "offset " << offset;
        expectSameLines(s, cut);
    }
}

// Sweeps and row scans whose step stops moving them end as the plain ones do;
// the exports refuse these areas, which lie off the Earth.
TEST(Exactness, StalledSweepsAndScansEndAsThePlainOnes) {
    const double stall = std::ldexp(1.0, 52);  // from here on adding 0.1 or 0.3 changes nothing
    const SearchArea areas[] = {
        {1e300, DBL_MAX, 0, 150}, {44, 46, 1e300, DBL_MAX}, {stall - 1, 2 * stall, 0, 10}, {44, 46, stall - 1, 2 * stall}};
    for (const SearchArea &area : areas) expectSameLines(wideCrossing(), area);
}

// Carriers that are not finite make regions of NaN and of infinite residuals.
TEST(Exactness, NonFiniteRegions) {
    RandomScenarios random(3);
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        Scenario s = random.next();
        s.fUpTarget = bad;
        expectSameLines(s, {-20, 20, 0, 60});
        s = random.next();
        s.dtoTarget = bad;
        expectSameLines(s, {-20, 20, 0, 60});
    }
}

// Rows on a coarse grid of longitudes and latitudes make equal distances
// common, so the order in which candidates are kept is put to the test.
TEST(Exactness, NearestPairSearchesOnRandomRows) {
    std::mt19937_64 random(11);
    const auto rows = [&](int count, double latStep) {
        std::vector<TracedRow> line;
        double lat = std::uniform_int_distribution<int>(-20, 0)(random) * 0.25;
        for (int i = 0; i < count; ++i) {
            lat += latStep * std::uniform_int_distribution<int>(1, 3)(random);
            const double lonA = std::uniform_int_distribution<int>(0, 40)(random) * 0.25;
            const bool second = std::uniform_int_distribution<int>(0, 2)(random) == 0;
            line.push_back(
                {lat, lonA, second ? lonA + std::uniform_int_distribution<int>(1, 12)(random) * 0.25 : kNoCrossing});
        }
        return line;
    };
    const auto same = [](const Nearest &a, const literal::Nearest &b) {
        return sameBits(a.distance, b.distance) && sameBits(a.lon, b.lon) && sameBits(a.lat, b.lat);
    };
    for (int i = 0; i < 400; ++i) {
        const std::vector<TracedRow> t = rows(std::uniform_int_distribution<int>(1, 60)(random), 0.25);
        const std::vector<TracedRow> f = rows(std::uniform_int_distribution<int>(1, 20)(random), 0.75);
        const RowSpan tSpan = {t.data(), static_cast<int>(t.size())}, fSpan = {f.data(), static_cast<int>(f.size())};
        // The literal searches read the rows as the exports give them; no crossing here lies at -1.
        const auto asExported = [](const std::vector<TracedRow> &line) {
            std::vector<LineRow> exported;
            for (const TracedRow &row : line) exported.push_back(exportedRow(row));
            return exported;
        };
        const Nearest coarse = coarseIntersect(tSpan, fSpan);
        ASSERT_TRUE(same(coarse, literal::coarseIntersect(asExported(t), asExported(f)))) << "case " << i;
        const ExclusionBox box = {coarse.lon + std::uniform_int_distribution<int>(-4, 4)(random) * 0.25,
                                  coarse.lat + std::uniform_int_distribution<int>(-4, 4)(random) * 0.25};
        ASSERT_TRUE(same(secondaryIntersect(tSpan, fSpan, box),
                         literal::secondaryIntersect(asExported(t), asExported(f), box.lon0, box.lat0)))
            << "case " << i;
    }
}

}  // namespace
}  // namespace twostar::testing
