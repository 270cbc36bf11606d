// Residuals computed on earlier rows of a line. The skip bound holds between
// any two grid points, not only along a row: a residual v computed at a node
// of a row whose parallel lies d metres from this row's, at equal longitude,
// keeps this row's residuals at the nodes around it at the sign of v as far
// as |v| - L d leaves room. Neighbouring rows look alike, so what a row
// computed clears most of the next one.
#pragma once

#include <array>
#include <cstddef>

#include "geodesy/geodesy.h"
#include "lines/skip_bound.h"

namespace twostar {

class Anchors {
public:

    // Starts a row whose parallel lies gap metres from the previous row's:
    // what that row computed, or carried on, becomes this row's anchors.
    void beginRow(double gap, const RowSkip &bound);

    // An exact residual of this row at a node; nodes come in rising order.
    void record(int node, double rho);

    // The sign the anchors prove for node 0 with the furthest node of the
    // run they prove, or false.
    bool startRun(bool &positive, int &last);

    // The furthest node f >= front such that the anchors prove every node
    // after front up to f to have the given sign, front itself being proven so.
    int extend(int front, bool positive);

private:
    struct Anchor {
        int node;
        double rho;
        double distance;  // metres from the row it was computed on to the current one
        int age;          // rows since then
    };
    struct Interval {
        int first, last;  // nodes
        bool positive;
        int anchor;       // index into the previous row's anchors
    };

    // Appends a to the count anchors of row unless full or out of order.
    static void append(Anchor *row, std::size_t &count, const Anchor &a);

    // Older anchors mostly repeat what younger ones tell; a count that trades
    // work, not bits (20 measured fastest on the standard scenarios, against 6).
    static constexpr int kMaxAge = 20;
    static constexpr std::size_t kCapacity = 256;

    // Fixed storage: the row loop allocates nothing. Only the counted
    // entries are ever read, so the storage is left uninitialised.
    std::array<Anchor, kCapacity> rows_[2];  // the previous row's anchors and the current row's
    std::array<Interval, kCapacity> intervals_;
    int current_ = 0;  // index into rows_
    std::size_t previousCount_ = 0, currentCount_ = 0, intervalCount_ = 0;
    std::size_t cursor_ = 0;  // intervals before it end behind the scan
};

// The distance between two parallels at equal longitude, metres, rounded up.
double rowGap(const Parallel &a, const Parallel &b);

// Small and called at every step of a row scan: defined here to be inlined.

inline void Anchors::append(Anchor *row, std::size_t &count, const Anchor &a) {
    if (count < kCapacity && (count == 0 || row[count - 1].node < a.node)) row[count++] = a;
}

inline void Anchors::record(int node, double rho) { append(rows_[current_].data(), currentCount_, {node, rho, 0, 0}); }

inline int Anchors::extend(int front, bool positive) {
    // Locals the compiler can keep in registers across the stores.
    const Anchor *const previous = rows_[1 - current_].data();
    Anchor *const row = rows_[current_].data();
    std::size_t count = currentCount_, cursor = cursor_;
    const std::size_t intervals = intervalCount_;
    for (std::size_t k = cursor; k < intervals; ++k) {
        const Interval &i = intervals_[k];
        if (i.last <= front) {
            if (k == cursor) ++cursor;
            continue;
        }
        // Intervals come by the node they stand on: the first out of reach ends the run.
        if (i.first > front + 1 || i.positive != positive) break;
        front = i.last;
        const Anchor &a = previous[i.anchor];
        append(row, count, {a.node, a.rho, a.distance, a.age + 1});
    }
    currentCount_ = count;
    cursor_ = cursor;
    return front;
}

}  // namespace twostar
