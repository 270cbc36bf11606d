// Everything the exports allocate is given back: the row arrays through
// freeBuff, the buffers of a call before it returns, also when an allocation
// fails. This program's global allocator counts the live blocks and can fail
// a chosen allocation; the sanitize build adds LeakSanitizer on top.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <random>
#include <string>

#include "lines/lines.h"
#include "support/contract.h"
#include "support/standard_scenarios.h"

namespace {

std::atomic<long> liveBlocks{0};
std::atomic<long> allocationCount{0};
// Allocations on this thread still to succeed before one fails; -1: none fails.
thread_local long allocationsBeforeFailure = -1;

void *allocate(std::size_t size) noexcept {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        return nullptr;
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    void *block = std::malloc(size ? size : 1);
    if (block) {
        ++liveBlocks;
        ++allocationCount;
    }
    return block;
}

void release(void *block) noexcept {
    if (!block) return;
    --liveBlocks;
    std::free(block);
}

}  // namespace

void *operator new(std::size_t size) {
    if (void *block = allocate(size)) return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    if (void *block = allocate(size)) return block;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }

namespace twostar::testing {
namespace {

constexpr int kTraces = 50000;
// A fix on random inputs takes milliseconds, tens of them under the
// sanitizers; TWOSTAR_LEAK_FIXES sets another number for a longer run.
constexpr int kDefaultFixes = 200;

int fixCount() {
    const char *value = std::getenv("TWOSTAR_LEAK_FIXES");
    return value ? std::atoi(value) : kDefaultFixes;
}

void atRest(SatState &sat) { sat.vx = sat.vy = sat.vz = 0; }

// Random inputs: mostly realistic scenarios with an area around the emitter,
// some with one field replaced by a value no instrument should send, some
// with an area the line exports have to refuse or cut short.
class RandomInputs {
public:
    explicit RandomInputs(std::uint64_t seed) : rng_(seed) {}

    Scenario scenario() {
        Setup u;
        const double lon = uniform(5, 140), spacing = uniform(1, 6);
        u.sat1 = geostationary(lon, {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)});
        u.sat2 = geostationary(lon + spacing, {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)});
        u.station1 = {lon + uniform(-5, 5), uniform(-50, 50), uniform(0, 500)};
        u.station2 = {u.station1.lon + uniform(-1, 1), u.station1.lat + uniform(-1, 1), uniform(0, 500)};
        u.refSite = {lon + uniform(-10, 10), uniform(-50, 50), uniform(0, 500)};
        u.emitter = {lon + uniform(-20, 20), uniform(-50, 50), 0};
        if (chance(0.05)) {
            atRest(u.sat1);
            atRest(u.sat2);
        }
        Scenario s = makeScenario(u);
        if (chance(0.3)) spoilOneField(s);
        return s;
    }

    SearchArea area(const Scenario &s) {
        if (chance(0.7)) {
            const double halfLat = uniform(0.1, 1), halfLon = uniform(0.2, 2);
            return {s.emitter.lat - halfLat, s.emitter.lat + halfLat, s.emitter.lon - halfLon,
                    s.emitter.lon + halfLon};
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const SearchArea degenerate[] = {
            {46, 44, 18, 24},            {44, 46, 24, 18},           {44, 46, 18, 18},
            {nan, 46, 18, 24},           {44, 46, 18, nan},          {1e17, 1e18, 18, 24},
            {44, 46, 1e17, 1e18},        {-1e308, 1e308, -1e308, 1e308},
            {-60, 60, 20, 20.2},  // a row at every latitude where the satellites are at rest
        };
        return degenerate[index(std::size(degenerate))];
    }

    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    std::size_t index(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    void spoilOneField(Scenario &s) {
        double *fields[] = {&s.sat1.x,     &s.sat1.vz,      &s.sat2.y,       &s.sat2.vx,
                            &s.station1.lat, &s.station2.height, &s.refSite.lon, &s.dtoTarget,
                            &s.dfoTarget,  &s.dtoRef,       &s.dfoRef,       &s.fUpTarget,
                            &s.fDownTarget, &s.fUpRef,       &s.fDownRef};
        const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::denorm_min(),
                                 1e308,
                                 0,
                                 -1};
        *fields[index(std::size(fields))] = values[index(std::size(values))];
    }

    std::mt19937_64 rng_;
};

// A contract broken inside the counted stretch, reported after it: a failed
// assertion allocates.
struct Breaks {
    int count = 0;
    const char *first = nullptr;
    void note(const char *rule) {
        if (!rule) return;
        if (!first) first = rule;
        ++count;
    }
};

TEST(Leaks, LineTracesAndFixesGiveBackEveryBlock) {
    RandomInputs random(20240611);
    Breaks breaks;
    int nonEmpty = 0;
    // The standard grid's tables are built by the first fix and kept for the process.
    fix(wideCrossing());
    const long before = liveBlocks;
    for (int i = 0; i < kTraces; ++i) {
        const Scenario s = random.scenario();
        const SearchArea area = random.area(s);
        const bool frequencyLine = random.chance(0.5);
        Line line;
        if (frequencyLine)
            traceFdoa(s, area, line);
        else
            traceTdoa(s, area, line);
        breaks.note(lineViolation(area, frequencyLine ? kFdoaStep : kTdoaStep, line.rows, line.count));
        nonEmpty += line.count > 0;
    }
    for (int i = 0; i < fixCount(); ++i) {
        const FixResult result = fix(random.scenario());
        breaks.note(solutionViolation(result.primary));
        breaks.note(solutionViolation(result.secondary));
    }
    const long after = liveBlocks;

    EXPECT_EQ(after, before) << "blocks not given back";
    EXPECT_EQ(breaks.count, 0) << "first broken rule: " << breaks.first;
    // The check means little unless most traces hand out an array.
    EXPECT_GT(nonEmpty, kTraces / 2);
}

// The allocations one call makes.
template <class Call>
long allocationsOf(const Call &call) {
    const long countBefore = allocationCount;
    call();
    return allocationCount - countBefore;
}

// Counts the allocations of call, then fails each of them in turn: every
// failure must give the empty result and leave no block behind.
template <class Call, class IsEmpty>
void failEachAllocation(const Call &call, const IsEmpty &isEmpty) {
    ASSERT_FALSE(isEmpty(call()));
    const long allocations = allocationsOf(call);
    ASSERT_GE(allocations, 2) << "the row collection and the returned array at least";
    for (long n = 0; n < allocations; ++n) {
        const long before = liveBlocks;
        allocationsBeforeFailure = n;
        const bool empty = isEmpty(call());
        allocationsBeforeFailure = -1;
        const long after = liveBlocks;
        EXPECT_TRUE(empty) << "allocation " << n << " failed";
        EXPECT_EQ(after, before) << "allocation " << n << " failed";
    }
}

struct LineCase {
    const char *name;
    Scenario scenario;
    SearchArea area;
    bool frequencyLine;
};

// The line of a case, as a null-or-not array and its count.
struct Traced {
    bool nullArray;
    int count;
};

Traced traced(const LineCase &c) {
    Line line;
    if (c.frequencyLine)
        traceFdoa(c.scenario, c.area, line);
    else
        traceTdoa(c.scenario, c.area, line);
    return {line.rows == nullptr, line.count};
}

// Satellites at rest put every node on the frequency-difference line: each
// row of the sweep has its crossings, whatever its latitude.
const SearchArea kOneRow = {20, 20, 20, 20.2};
// 66667 rows at 0.3 degrees, more than the sweep reserves ahead, so that the
// collection grows while the sweep runs. Only the internal sweep traces
// latitudes beyond the poles: an export's rows on the Earth, 1801 at most,
// all fit in what the sweep reserves.
const SearchArea kGrowingRows = {-10000, 10000, 20, 20.2};

TEST(Leaks, AFailedAllocationGivesTheEmptyLine) {
    const Scenario base = wideCrossing();
    const LineCase cases[] = {
        {"time-difference line", base, {44, 46, 18, 24}, false},
        {"frequency-difference line", base, {44, 46, 18, 24}, true},
        // Every node is on the line: a row at each of the 601 latitudes from pole to pole.
        {"a line from pole to pole", satellitesAtRest(), {-90, 90, 20, 21}, true},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        failEachAllocation([&c] { return traced(c); }, [](const Traced &r) { return r.nullArray && r.count == 0; });
    }
}

// The sweep's rows of a line, or nothing when an allocation failed: the
// exports and the fix catch that failure and give the empty line.
struct Swept {
    bool failed;
    std::size_t count;
};

Swept swept(const SearchArea &area) {
    try {
        return {false, traceLine(area, residualsOf(satellitesAtRest()).fdoa).size()};
    } catch (const std::bad_alloc &) {
        return {true, 0};
    }
}

// The growing line makes more allocations than the same line of one row, the
// growth's own among them; each failing gives every block back.
TEST(Leaks, TheGrowingLineAllocatesToGrow) {
    ASSERT_EQ(swept(kOneRow).count, 1);
    ASSERT_EQ(swept(kGrowingRows).count, 66667);
    EXPECT_GT(allocationsOf([] { swept(kGrowingRows); }), allocationsOf([] { swept(kOneRow); }));
    failEachAllocation([] { return swept(kGrowingRows); }, [](const Swept &r) { return r.failed; });
}

// An allocation that fails inside a fix empties a line, and an empty line
// leaves the fix without a solution.
TEST(Leaks, AFailedAllocationGivesNoSolution) {
    const Scenario base = wideCrossing();
    failEachAllocation([&base] { return fix(base); },
                       [](const FixResult &r) { return isNoSolution(r.primary) && isNoSolution(r.secondary); });
}

bool withoutSolutions(const FixReport &r) { return isNoSolution(r.primary.point) && isNoSolution(r.secondary.point); }

// The paired fix when an allocation of the calling thread fails: before the
// helper starts (the band list first), the caller traces the lines as
// TwoStar_FIXS does and gives its report; after, a line or the search comes
// out empty as in TwoStar_FIXS. Either way every block comes back.
TEST(Leaks, AFailedAllocationOfThePairedFixGivesTheSingleFixOrNoSolution) {
    const Measurement m = measurementOf(wideCrossing());
    FixReport single{};
    TwoStar_FIXS(&m, nullptr, &single);
    ASSERT_FALSE(withoutSolutions(single));
    const auto paired = [&m] {
        FixReport r{};
        TwoStar_FIXP(&m, nullptr, &r);
        return r;
    };
    const long allocations = allocationsOf(paired);
    ASSERT_GE(allocations, 4) << "the band list, the swept bands and the thread's state at least";
    int asSingle = 0;
    for (long n = 0; n < allocations; ++n) {
        const long before = liveBlocks;
        allocationsBeforeFailure = n;
        const FixReport r = paired();
        allocationsBeforeFailure = -1;
        EXPECT_EQ(liveBlocks, before) << "allocation " << n << " failed";
        const bool same = std::memcmp(&r, &single, sizeof r) == 0;
        if (n == 0) {
            EXPECT_TRUE(same) << "no band list, yet not the single fix's report";
        }
        EXPECT_TRUE(same || withoutSolutions(r)) << "allocation " << n << " failed";
        asSingle += same;
    }
    ::testing::Test::RecordProperty("allocations", std::to_string(allocations));
    ::testing::Test::RecordProperty("asSingle", std::to_string(asSingle));
}

}  // namespace
}  // namespace twostar::testing
