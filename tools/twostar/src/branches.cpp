#include "branches.h"

#include <cmath>
#include <limits>

namespace twostar::cli {

namespace {

// Between adjacent rows a branch moves less than this in longitude; a wider
// jump means another branch, not a nearly east-west stretch of this one.
constexpr double kMaxLonJumpDegrees = 5;

struct Open {
    std::size_t branch;  // index into the result
    double lon;          // its last longitude
};

// Starting a branch costs more than any join, so a crossing joins when it can.
constexpr double kNewBranchCost = 2 * kMaxLonJumpDegrees;
constexpr int kNew = -1;  // a crossing assigned to no open branch

}  // namespace

std::vector<Branch> joinBranches(std::span<const CountedRow> rows, double rowStep) {
    std::vector<Branch> branches;
    std::vector<Open> open;  // the branches that reached the previous row
    double previousLat = std::numeric_limits<double>::quiet_NaN();
    for (const CountedRow &row : rows) {
        // The library leaves out rows without crossings: a gap ends every branch.
        if (!(std::fabs(row.lat - previousLat) < 1.5 * rowStep)) open.clear();
        previousLat = row.lat;

        std::vector<double> crossings = {row.lonA};
        if (row.crossings == 2) crossings.push_back(row.lonB);

        // At most two crossings and two open branches: try both pairings.
        std::vector<int> target(crossings.size(), kNew);  // index into open
        double best = std::numeric_limits<double>::infinity();
        const int n = static_cast<int>(open.size());
        for (int first = kNew; first < n; ++first) {
            for (int second = kNew; second < n; ++second) {
                if (crossings.size() < 2 && second != kNew) continue;
                if (first != kNew && first == second) continue;
                const int choice[2] = {first, second};
                double total = 0;
                bool allowed = true;
                for (std::size_t k = 0; k < crossings.size(); ++k) {
                    const double jump =
                        choice[k] == kNew ? kNewBranchCost : std::fabs(open[choice[k]].lon - crossings[k]);
                    allowed = allowed && (choice[k] == kNew || jump <= kMaxLonJumpDegrees);
                    total += jump;
                }
                if (allowed && total < best) {
                    best = total;
                    for (std::size_t k = 0; k < crossings.size(); ++k) target[k] = choice[k];
                }
            }
        }

        std::vector<Open> next;
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            std::size_t branch;
            if (target[k] == kNew) {
                branch = branches.size();
                branches.emplace_back();
            } else {
                branch = open[target[k]].branch;
            }
            branches[branch].push_back({crossings[k], row.lat});
            next.push_back({branch, crossings[k]});
        }
        open = std::move(next);
    }
    return branches;
}

}  // namespace twostar::cli
