// Every export that computes, called on several threads at once, gives the
// single-threaded results bit for bit: the library keeps no state between or
// across calls.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "support/calibration_world.h"
#include "support/drift.h"
#include "support/quality.h"
#include "support/same_bits.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

// What one call of an export wrote, field by field (counts and statuses as doubles).
using Written = std::vector<double>;

// The row count goes first, then three numbers a row, so a line of 2 rows becomes 7 numbers. The
// count is an integer that a double holds exactly, so the bit comparison also covers it.
Written lineOf(Line &line) {
    Written fields = {static_cast<double>(line.count)};
    for (const LineRow &row : line) fields.insert(fields.end(), {row.lat, row.lonA, row.lonB});
    return fields;
}

void append(Written &fields, const GeoPoint &p) { fields.insert(fields.end(), {p.lon, p.lat, p.height}); }

// Seven numbers: the point's three, both residuals, then passes and status. A field left out here
// is never compared between threads.
void append(Written &fields, const FixSolution &s) {
    append(fields, s.point);
    fields.insert(fields.end(), {s.tdoaResidual, s.fdoaResidual, double(s.passes), double(s.status)});
}

// The area of the fix: lines of some thousand rows.
constexpr SearchArea kFixArea = {-60, 60, 0, 150};
constexpr ErrorSigmas kWithSatellites = {100e-9, 10e-3, 20, 1e-3};

Written timeDifferenceLine() {
    Line line;
    traceTdoa(wideCrossing(), kFixArea, line);
    return lineOf(line);
}

Written frequencyDifferenceLine() {
    Line line;
    traceFdoa(mirrorSolution(), kFixArea, line);
    return lineOf(line);
}

Written positionFix() {
    const FixResult r = fix(shallowCrossing());
    Written fields;
    append(fields, r.primary);
    append(fields, r.secondary);
    return fields;
}

Written fixQuality() {
    const Scenario s = wideCrossing();
    const FixQuality q = assess(s, s.emitter, kWithSatellites);
    return {q.tdoaResidual, q.fdoaResidual, q.height,      q.crossingAngle, q.semiMajor,
            q.semiMinor,    q.orientation,  q.cep50,       double(q.status)};
}

// Both solutions are written whatever their status, so a run that differs only in the secondary
// one still fails the comparison.
Written reportOf(const FixReport &r) {
    Written fields;
    append(fields, r.primary);
    append(fields, r.secondary);
    return fields;
}

Written fixOverAGrid() {
    const Measurement m = measurementOf(mirrorSolution());
    const FixGrid grid = {{-40, 40, 0, 40}, 0.2, 0.5};
    // Zeroed first, so that a field the call leaves alone reads 0 in every run instead of whatever
    // was on the stack, which would make equal runs look different. The other callers of the
    // exports do the same.
    FixReport r{};
    TwoStar_FIX(&m, &grid, &r);
    return reportOf(r);
}

// The fix over a grid of its own, with an elevation mask above the horizon.
Written fixWithSettings() {
    const Measurement m = measurementOf(mirrorSolution());
    const FixSettings settings = {{-60, 60, -10, 60, 0.1, 0.3}, 20};
    FixReport r{};
    TwoStar_FIXS(&m, &settings, &r);
    return reportOf(r);
}

// Declared ahead of its definition because the batch below needs it before the combined fixes do.
std::vector<Measurement> threeOfThePass();

// The fix on a helper thread of its own, inside threads of the caller.
Written pairedFix() {
    const Measurement m = measurementOf(shallowCrossing(), kMeasurementErrors);
    FixReport r{};
    TwoStar_FIXP(&m, nullptr, &r);
    return reportOf(r);
}

// A batch on threads of its own, inside threads of the caller.
Written batchOfFixes() {
    const std::vector<Measurement> ms = threeOfThePass();
    // Sized before the call: the export gets a bare pointer and writes one report for each
    // measurement.
    std::vector<FixReport> reports(ms.size());
    TwoStar_FIXB(ms.data(), static_cast<int>(ms.size()), nullptr, 2, reports.data());
    Written fields;
    for (const FixReport &r : reports) {
        const Written one = reportOf(r);
        fields.insert(fields.end(), one.begin(), one.end());
    }
    return fields;
}

// Start, middle and end of one pass, in that order. The pass is built afresh on each call, so the
// threads share no scenario object.
std::vector<Measurement> threeOfThePass() {
    const DriftingPass pass;
    return {measurementOf(pass.at(0), kMeasurementErrors), measurementOf(pass.at(0.5), kMeasurementErrors),
            measurementOf(pass.at(1), kMeasurementErrors)};
}

// Fourteen numbers follow the position. The integer counts and the status are included, so a run
// that reaches the same position with another number of iterations still counts as different.
void append(Written &fields, const MultiFix &f) {
    append(fields, f.position);
    fields.insert(fields.end(), {f.semiMajor, f.semiMinor, f.orientation, f.cep50, f.covarianceEast,
                                 f.covarianceNorth, f.covarianceEastNorth, f.cost, double(f.degreesOfFreedom),
                                 f.pValue, double(f.outliers), double(f.candidates), double(f.iterations),
                                 double(f.status)});
}

// Five numbers a measurement, 15 for the three of the pass. No count is written, because the
// vector's size is fixed by the caller and not by the result.
void append(Written &fields, const std::vector<MeasurementFit> &fits) {
    for (const MeasurementFit &fit : fits)
        fields.insert(fields.end(),
                      {fit.tdoaResidual, fit.fdoaResidual, fit.tdoaNormalised, fit.fdoaNormalised, double(fit.outlier)});
}

Written combinedFix() {
    const std::vector<Measurement> ms = threeOfThePass();
    MultiFix f{};
    std::vector<MeasurementFit> fits(ms.size());
    TwoStar_MULTI(ms.data(), static_cast<int>(ms.size()), nullptr, &f, fits.data());
    Written fields;
    append(fields, f);
    append(fields, fits);
    return fields;
}

// With a mask and the alternative minimum.
Written combinedFixWithSettings() {
    const std::vector<Measurement> ms = threeOfThePass();
    const FixSettings settings = {{-60, 60, 0, 150, 0.2, 0.6}, 5};
    // Both start at zero, so the alternative can be compared even if the call writes nothing to
    // it.
    MultiFix f{}, alternative{};
    std::vector<MeasurementFit> fits(ms.size());
    TwoStar_MULTIS(ms.data(), static_cast<int>(ms.size()), &settings, &f, &alternative, fits.data());
    Written fields;
    append(fields, f);
    append(fields, alternative);
    append(fields, fits);
    return fields;
}

// Four references calibrate; the fix, its consider ellipse at an assumed height.
Written calibratedFix() {
    // A fixed seed and a generator local to the call: every thread draws the same errors in the
    // same sequence. A shared generator would hand each thread different input and be a data race
    // as well.
    std::mt19937_64 random(3);
    const CalibrationDraw d = draw(fourReferences(), &random);
    Calibration c{};
    std::vector<MeasurementFit> fits(d.references.size());
    TwoStar_CALIBRATE(&d.setup, d.references.data(), static_cast<int>(d.references.size()), &c, fits.data());
    // The prior holds the address of the calibration, not a copy, so the calibration must be
    // filled before this and outlive both calls that take the prior.
    const FixPrior prior = {&c, 300, 50};
    const FixSettings settings = {{{38, 52, 12, 30}, 0.1, 0.3}, 0};
    FixReport r{};
    TwoStar_FIXC(&d.target, &prior, &settings, &r);
    ConsiderQuality q{};
    // Evaluated at the point just found, so the fix has to come first; a difference in the fix
    // carries over into this ellipse.
    TwoStar_ERRC(&d.target, &prior, &r.primary.point, &q);
    Written fields = reportOf(r);
    fields.insert(fields.end(), std::begin(c.correction), std::end(c.correction));
    fields.insert(fields.end(), std::begin(c.covariance), std::end(c.covariance));
    fields.insert(fields.end(), {c.timeOffset, c.frequencyOffset, c.cost, double(c.status), q.quality.semiMajor,
                                 q.quality.semiMinor, q.considerEast, q.heightShiftNorth});
    append(fields, fits);
    return fields;
}

struct Export {
    const char *name;
    Written (*call)();
};

// The test takes its size from this table, so a new row is enough to have an export run. Each
// function must take no arguments and build the same input every time, or the comparison with the
// single run means nothing.
const Export kExports[] = {
    {"TwoStar_SCX", timeDifferenceLine}, {"TwoStar_PCX", frequencyDifferenceLine},
    {"TwoStar_DTFO_DW", positionFix},    {"TwoStar_ERR", fixQuality},
    {"TwoStar_FIX", fixOverAGrid},       {"TwoStar_FIXS", fixWithSettings},
    {"TwoStar_FIXB", batchOfFixes},      {"TwoStar_FIXP", pairedFix},
    {"TwoStar_MULTI", combinedFix},      {"TwoStar_MULTIS", combinedFixWithSettings},
    {"TwoStar_CALIBRATE", calibratedFix},
};

// Lets the threads go together once all have arrived. Not std::latch: built
// with mingw-w64 and run under Wine, its wait now and then never returns.
class StartGate {
public:
    // The count must equal the number of threads that will arrive: with one too few arriving, the
    // others wait forever. The gate serves once, as nothing resets the count.
    explicit StartGate(int threads) : waiting_(threads) {}
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        // With 8 threads, the first seven bring the count to 7 down to 1 and wait; the eighth
        // brings it to 0, wakes them and goes on itself. The wait releases the mutex so that
        // others can arrive, and its condition sends a spuriously woken thread back to sleep.
        if (--waiting_ == 0) opened_.notify_all();
        else opened_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int waiting_;
};

bool sameWritten(const Written &a, const Written &b) {
    // Checked first, so that the index below stays inside both vectors.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i])) return false;
    return true;
}

TEST(Concurrency, EveryExportOnEightThreadsGivesTheSingleThreadedBits) {
    constexpr std::size_t kExportCount = std::size(kExports);
    std::vector<Written> alone;
    // Run before any thread exists, so these results come from calls that overlap with no other
    // test call.
    for (const Export &e : kExports) alone.push_back(e.call());

    constexpr int kThreads = 8;
    // Every slot exists before the threads start, and each thread writes only to its own row, so
    // no lock is needed.
    std::vector<std::vector<Written>> together(kThreads, std::vector<Written>(kExportCount));
    StartGate start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arriveAndWait();
            // Each thread starts at another export, so that different ones overlap.
            for (std::size_t k = 0; k < kExportCount; ++k) {
                // With 11 exports, thread 3 runs 3 to 10 and then 0 to 2. The result is stored
                // under the export's own index, so it lines up with the single run whatever the
                // order.
                const std::size_t i = (k + t) % kExportCount;
                together[t][i] = kExports[i].call();
            }
        });
    // All threads must end before the results are read; the joins also make their writes visible
    // here.
    for (std::thread &thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < kExportCount; ++i)
            EXPECT_TRUE(sameWritten(together[t][i], alone[i])) << kExports[i].name << ", thread " << t;
}

}  // namespace
}  // namespace twostar::testing
