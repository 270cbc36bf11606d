// The cell ends of a row scan. Every row of a line steps through the same
// longitudes, so their values, cosines and sines are computed once per line.
#pragma once

#include <vector>

namespace twostar {

struct LongitudeNode {
    double lon;  // degrees
    double cosLon, sinLon;
};

class LongitudeNodes {
public:
    // The longitudes lonMin, lonMin + step, ... (by repeated addition) up to
    // the first that is not below lonMax or that the step no longer moves.
    LongitudeNodes(double lonMin, double lonMax, double step);

    // Nodes held; a scan of more cells than kMaxNodes goes on beyond them.
    int size() const { return static_cast<int>(nodes_.size()); }
    // Whether the table ends where every row scan ends.
    bool complete() const { return complete_; }
    const LongitudeNode &operator[](int k) const { return nodes_[k]; }

    // Enough for any sensible area; wider scans do not hold memory for every cell.
    static constexpr int kMaxNodes = 1 << 20;

private:
    std::vector<LongitudeNode> nodes_;
    bool complete_ = true;
};

LongitudeNode nodeAt(double lon);

}  // namespace twostar
