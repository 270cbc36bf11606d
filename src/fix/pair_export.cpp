// The two-thread fix export: TwoStar_FIXS with its two lines traced by the
// calling thread and one helper that lives only for the call.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "fix/locate.h"
#include "twostar.h"

namespace {

using namespace twostar;

// Rows of a line swept as one piece. A band starts without the guess and the
// anchors of the rows before it, so its first rows cost a plain scan's work;
// 96 measured as fast as 64 and 128 on the standard grid's 1,200 + 400 rows.
constexpr std::size_t kBandRows = 96;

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

    // Each line's bands joined in order, once both threads are done; a line
    // with a band that could not be allocated is empty.
    FixLines joined() const {
        FixLines lines;
        for (std::size_t b = 0; b < bands_.size(); ++b) {
            std::vector<TracedRow> &line = bands_[b].frequencyLine ? lines.fdoa : lines.tdoa;
            line.insert(line.end(), swept_[b].begin(), swept_[b].end());
        }
        for (std::size_t b = 0; b < bands_.size(); ++b)
            if (failed_[b]) (bands_[b].frequencyLine ? lines.fdoa : lines.tdoa).clear();
        return lines;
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
    }

    const FixGrid &grid_;
    const TdoaResidual &tdoa_;
    const FdoaResidual &fdoa_;
    std::vector<Band> bands_;
    std::vector<std::vector<TracedRow>> swept_;  // by band, each written by the thread that took it
    std::vector<char> failed_;                   // by band, not vector<bool>: its elements share bytes
    std::atomic<std::ptrdiff_t> left_{0};
};

FixLines traceOnTwoThreads(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa) {
    try {
        PairedLines work(grid, tdoa, fdoa);
        std::thread helper;
        try {
            helper = std::thread([&work] { work.fromBack(); });
        } catch (...) {
            // No thread to be had: this one takes every band.
        }
        work.fromFront();
        if (helper.joinable()) helper.join();
        return work.joined();
    } catch (...) {
        // No memory for the bands: the lines as the single-thread fix traces them.
        return traceInTurn(grid, tdoa, fdoa);
    }
}

}  // namespace

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXP(const Measurement *measurement,
                                                      const FixSettings *settings, FixReport *report) {
    if (report) *report = settingsFix(measurement, settings, traceOnTwoThreads);
}
