// The cell ends of a row scan. Every row of a line steps through the same
// longitudes, so their values, cosines and sines are computed once per line,
// the trigonometry only for the nodes some row evaluates.
#pragma once

#include <vector>

namespace twostar {

struct LongitudeNode {
    double lon;  // degrees
    double cosLon, sinLon;
};

LongitudeNode nodeAt(double lon);

// The widest spacing of the nodes lonMin, lonMin + step, ... up to lonMax:
// each sum is rounded to the nearest double, so two nodes lie at most a step
// and a unit in the last place of the largest node apart. For steps below
// 1e-5 degrees near longitude 180 that unit exceeds the step's own slack.
double widestNodeSpacing(double lonMin, double lonMax, double step);

class LongitudeNodes {
public:
    // The longitudes lonMin, lonMin + step, ... (by repeated addition) up to
    // the first that is not below lonMax or that the step no longer moves.
    LongitudeNodes(double lonMin, double lonMax, double step);

    // Nodes held; a scan of more cells than kMaxNodes goes on beyond them.
    int size() const { return static_cast<int>(nodes_.size()); }
    // Whether the table ends where every row scan ends.
    bool complete() const { return complete_; }
    const LongitudeNode &operator[](int k) const {
        LongitudeNode &node = nodes_[k];
        if (node.cosLon != node.cosLon) node = nodeAt(node.lon);
        return node;
    }

    // Computes the cosine and sine of every node held now, so that a table
    // shared between threads is only ever read.
    void computeAll() const {
        for (int k = 0; k < size(); ++k) (*this)[k];
    }

    // The node k of the held cell from node k to node k + 1 that holds lon,
    // or -1 when none does.
    int cellOf(double lon) const;

    // Enough for any sensible area; wider scans do not hold memory for every cell.
    static constexpr int kMaxNodes = 1 << 20;

private:
    mutable std::vector<LongitudeNode> nodes_;  // cosLon NaN until first asked for
    bool complete_ = true;
    double cellsPerDegree_ = 0;  // of the held nodes, on average: a first guess for cellOf
};

}  // namespace twostar
