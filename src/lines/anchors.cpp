#include "lines/anchors.h"

#include <cmath>

namespace twostar {

void Anchors::beginRow(double gap, const RowSkip &bound) {
    current_ = 1 - current_;
    previousCount_ = currentCount_;
    currentCount_ = intervalCount_ = cursor_ = 0;
    for (std::size_t i = 0; i < previousCount_; ++i) {
        Anchor &a = rows_[1 - current_][i];
        a.distance += gap;
        const int reach = a.age < kMaxAge ? bound.safeNodesAway(a.rho, a.distance) : 0;
        if (reach > 0) intervals_[intervalCount_++] = {a.node - reach, a.node + reach, a.rho > 0, static_cast<int>(i)};
    }
}

void Anchors::record(int node, double rho) {
    std::array<Anchor, kCapacity> &row = rows_[current_];
    if (currentCount_ < kCapacity && (currentCount_ == 0 || row[currentCount_ - 1].node < node))
        row[currentCount_++] = {node, rho, 0, 0};
}

void Anchors::carryOn(const Anchor &a) {
    std::array<Anchor, kCapacity> &row = rows_[current_];
    if (currentCount_ < kCapacity && (currentCount_ == 0 || row[currentCount_ - 1].node < a.node))
        row[currentCount_++] = {a.node, a.rho, a.distance, a.age + 1};
}

bool Anchors::startRun(bool &positive, int &last) {
    for (std::size_t k = 0; k < intervalCount_; ++k) {
        const Interval &i = intervals_[k];
        if (i.first > 0) break;
        if (i.last < 0) continue;
        positive = i.positive;
        last = extend(0, positive);
        return true;
    }
    return false;
}

int Anchors::extend(int front, bool positive) {
    for (std::size_t k = cursor_; k < intervalCount_; ++k) {
        const Interval &i = intervals_[k];
        if (i.last <= front) {
            if (k == cursor_) ++cursor_;
            continue;
        }
        // Intervals come by the node they stand on: the first out of reach ends the run.
        if (i.first > front + 1 || i.positive != positive) break;
        front = i.last;
        carryOn(rows_[1 - current_][i.anchor]);
    }
    return front;
}

double rowGap(const Parallel &a, const Parallel &b) {
    const double dR = a.radius * a.cosLat - b.radius * b.cosLat, dz = a.z - b.z;
    return std::sqrt(dR * dR + dz * dz) * (1 + 1e-9);
}

}  // namespace twostar
