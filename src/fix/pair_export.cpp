// The two-thread fix export: TwoStar_FIXS with its two lines traced by the
// calling thread and one helper that lives only for the call.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fix/locate.h"
#include "twostar.h"

namespace {

using namespace twostar;

// Rows of a line swept as one piece. A band starts without the guess and the
// anchors of the rows before it, so its first rows cost more than in the
// whole sweep (some 2 us a band of the standard grid's time line); longer
// bands leave one thread waiting longer for the other's last. On two cores
// bands of 64 to 256 rows fixed the standard scenarios equally fast within
// the noise (pair/fix in bench/twostar_bench.cpp); 128 cuts the standard
// grid's lines into 10 and 4 bands.
constexpr std::size_t kBandRows = 128;

struct Band {
    bool frequencyLine;
    RowRange rows;
};

// The bands of both lines in one list, the time line's first: the calling
// thread takes them from the front, the helper from the back, until no band
// is left. With one thread at each end, where each end stands is that
// thread's own; only the count of bands not yet given out is shared, and
// every band is given out once, to whichever end asks first.
class PairedLines {
public:
    PairedLines(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa)
        : grid_(grid), tdoa_(tdoa), fdoa_(fdoa) {
        for (const bool frequencyLine : {false, true}) {
            const std::size_t rows = lineRows(grid.area, frequencyLine ? grid.fdoaStep : grid.tdoaStep);
            for (std::size_t first = 0; first < rows; first += kBandRows)
                bands_.push_back({frequencyLine, {first, std::min(first + kBandRows, rows)}});
        }
        swept_.resize(bands_.size());
        failed_.resize(bands_.size());
        left_ = static_cast<std::ptrdiff_t>(bands_.size());
    }

    void fromFront() noexcept {
        for (std::size_t next = 0; left_.fetch_sub(1) > 0; ++next) sweep(next);
    }
    void fromBack() noexcept {
        for (std::size_t next = bands_.size(); left_.fetch_sub(1) > 0;) sweep(--next);
    }

    // Each line's bands joined in order, once every band is swept, whichever
    // thread swept it; a line with a band that could not be allocated is
    // empty, and both are where there is no memory to join them.
    FixLines joined() noexcept {
        {
            std::unique_lock lock(doneMutex_);
            allDone_.wait(lock, [this] { return done_ == bands_.size(); });
        }
        try {
            std::size_t rows[2] = {0, 0};  // by line, the time line's first
            bool failed[2] = {false, false};
            for (std::size_t b = 0; b < bands_.size(); ++b) {
                rows[bands_[b].frequencyLine] += swept_[b].size();
                failed[bands_[b].frequencyLine] |= failed_[b] != 0;
            }
            FixLines lines;
            lines.tdoa.reserve(failed[0] ? 0 : rows[0]);
            lines.fdoa.reserve(failed[1] ? 0 : rows[1]);
            for (std::size_t b = 0; b < bands_.size(); ++b) {
                const bool frequencyLine = bands_[b].frequencyLine;
                if (failed[frequencyLine]) continue;
                // Not insert: its moving iterators make a debug build export std's iter_move.
                std::copy(swept_[b].begin(), swept_[b].end(),
                          std::back_inserter(frequencyLine ? lines.fdoa : lines.tdoa));
            }
            return lines;
        } catch (...) {
            return {};
        }
    }

private:
    void sweep(std::size_t b) noexcept {
        const Band &band = bands_[b];
        try {
            swept_[b] = band.frequencyLine ? traceLine(grid_.area, grid_.fdoaStep, fdoa_, band.rows)
                                           : traceLine(grid_.area, grid_.tdoaStep, tdoa_, band.rows);
        } catch (...) {
            failed_[b] = 1;
        }
        // Publishes the band to joined(), which waits for the last.
        bool last;
        {
            const std::lock_guard lock(doneMutex_);
            last = ++done_ == bands_.size();
        }
        if (last) allDone_.notify_one();
    }

    const FixGrid &grid_;
    const TdoaResidual &tdoa_;
    const FdoaResidual &fdoa_;
    std::vector<Band> bands_;
    std::vector<std::vector<TracedRow>> swept_;  // by band, each written by the thread that took it
    std::vector<char> failed_;                   // by band, not vector<bool>: its elements share bytes
    std::atomic<std::ptrdiff_t> left_{0};        // bands not yet given out; below 0 once none is
    // Not std::atomic's wait, whose waiters' table the library would export.
    std::mutex doneMutex_;
    std::condition_variable allDone_;
    std::size_t done_ = 0;  // bands swept
};

// The lines on this thread and a helper. The helper is joined only when the
// tracing ends, after the fix's searches and refinements: by then it has long
// left its last band, so its exit does not hold up the lines.
class TracingInPair final : public LineTracing {
public:
    TracingInPair() = default;
    TracingInPair(const TracingInPair &) = delete;
    TracingInPair &operator=(const TracingInPair &) = delete;
    ~TracingInPair() {
        if (helper_.joinable()) helper_.join();
    }

    FixLines operator()(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa) override {
        PairedLines *work = nullptr;
        try {
            work = &work_.emplace(grid, tdoa, fdoa);
            helper_ = std::thread([work] { work->fromBack(); });
        } catch (...) {
            // No memory for the bands or no thread to be had: the lines as the single-thread fix traces them.
            return traceInTurn(grid, tdoa, fdoa);
        }
        work->fromFront();
        return work->joined();
    }

private:
    std::optional<PairedLines> work_;  // outlives the helper, which reads it to the end
    std::thread helper_;
};

}  // namespace

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXP(const Measurement *measurement,
                                                      const FixSettings *settings, FixReport *report) {
    using namespace twostar;
    TracingInPair inPair;
    if (report) *report = settingsFix(measurement, settings, inPair);
}
