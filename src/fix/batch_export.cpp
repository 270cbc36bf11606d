// The batch fix export: TwoStar_FIXS over many measurements on threads that
// live only for the call.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "fix/locate.h"
#include "twostar.h"

namespace {

// Each worker takes the next measurement not yet taken: one slow fix holds up
// no other thread, and the reports land in input order whatever finishes first.
class BatchWork {
public:
    BatchWork(const Measurement *measurements, int count, const FixSettings *settings, FixReport *reports)
        : measurements_(measurements), count_(count), settings_(settings), reports_(reports) {}

    void run() noexcept {
        for (int i = next_++; i < count_; i = next_++) TwoStar_FIXS(&measurements_[i], settings_, &reports_[i]);
    }

private:
    const Measurement *measurements_;
    int count_;
    const FixSettings *settings_;
    FixReport *reports_;
    std::atomic<int> next_{0};
};

int threadsFor(int asked, int count) {
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return std::min(asked > 0 ? asked : std::max(hardware, 1), count);
}

}  // namespace

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXB(const Measurement *measurements, int count,
                                                      const FixSettings *settings, int threads,
                                                      FixReport *reports) {
    using namespace twostar;
    if (!reports || count < 1) return;
    if (!measurements || threads < 0) {
        std::fill(reports, reports + count, withoutSolutions(TWOSTAR_FIX_INVALID_INPUT));
        return;
    }
    BatchWork work(measurements, count, settings, reports);
    std::vector<std::thread> helpers;
    try {
        const int helperCount = threadsFor(threads, count) - 1;
        helpers.reserve(helperCount);
        for (int t = 0; t < helperCount; ++t) helpers.emplace_back([&work] { work.run(); });
    } catch (...) {
        // Threads or memory ran out: those started and this one share the rest.
    }
    work.run();
    for (std::thread &helper : helpers) helper.join();
}
