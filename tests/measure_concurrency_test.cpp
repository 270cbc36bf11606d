// The measurement from several threads at once: each call alone with its
// inputs, the shared cache of transform plans filled concurrently.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/recordings.h"
#include "twostar.h"

namespace twostar {
namespace {

struct Job {
    testing::RecordingPair pair;
    int samples;
    MeasureSettings settings;
};

MeasureResult run(const Job &job) {
    MeasureResult r{};
    TwoStar_MEASURE(job.pair.first.data(), job.pair.second.data(), job.samples, &job.settings, &r, nullptr);
    return r;
}

// Lengths and channels that differ from thread to thread make each thread
// plan transforms of its own sizes while the others run theirs.
TEST(MeasureConcurrency, ThreadsGetTheResultsOfOneThread) {
    std::vector<Job> jobs;
    for (int i = 0; i < 8; ++i) {
        const int samples = 2048 << (i % 3);
        const double bandwidth = 1e5 * (1 + i);
        const testing::CarrierSpec spec{1e6, samples, 0, bandwidth, 1e-6 * i, 40.0 * i, 100, static_cast<unsigned>(i)};
        jobs.push_back({testing::makeRecordings(spec), samples,
                        MeasureSettings{1e6, 0, bandwidth * (1 + 0.01 * i), -3e-5, 3e-5, -2e3, 2e3, 0, 0}});
    }
    std::vector<MeasureResult> together(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] {
            for (int repeat = 0; repeat < 3; ++repeat) together[i] = run(jobs[i]);
        });
    for (std::thread &t : threads) t.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const MeasureResult alone = run(jobs[i]);
        EXPECT_EQ(together[i].status, TWOSTAR_MEASURE_FOUND) << i;
        EXPECT_EQ(together[i].status, alone.status) << i;
        EXPECT_EQ(together[i].dtoSeconds, alone.dtoSeconds) << i;
        EXPECT_EQ(together[i].dfoHertz, alone.dfoHertz) << i;
        EXPECT_EQ(together[i].snrDb, alone.snrDb) << i;
    }
}

}  // namespace
}  // namespace twostar
