// The library's two residuals at grid points, evaluated as the row scan
// evaluates a node: the row's parallel, the point on it from the cosine and
// sine of the longitude, the residual objects of the scenario. Reads lines
//
//   scenario SAT1(6) SAT2(6) STATION1(3) STATION2(3) REFSITE(3) DTO_T DFO_T DTO_R DFO_R FUP_T FDOWN_T FUP_R FDOWN_R
//   point LON LAT
//
// (points belong to the scenario before them; numbers in any form strtod
// reads, hex floats included) and prints for each point x y z, the time- and
// the frequency-difference residual, as hex floats, one point a line.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lines/longitude_nodes.h"
#include "models/models.h"

namespace {

using namespace twostar;

std::vector<double> numbers(std::istringstream &fields) {
    std::vector<double> values;
    for (std::string token; fields >> token;) values.push_back(std::strtod(token.c_str(), nullptr));
    return values;
}

// The values in the order of a Measurement, which is that of TwoStar_DTFO_DW.
Residuals residualsOf(const std::vector<double> &v) {
    const Measurement m = {{v[0], v[1], v[2], v[3], v[4], v[5]},
                           {v[6], v[7], v[8], v[9], v[10], v[11]},
                           {v[12], v[13], v[14]},
                           {v[15], v[16], v[17]},
                           {v[18], v[19], v[20]},
                           v[21], v[22], v[23], v[24], v[25], v[26], v[27], v[28],
                           {0, 0, 0, 0}};
    return twostar::residualsOf(m);
}

}  // namespace

int main() {
    constexpr std::size_t kScenarioValues = 29;
    std::optional<Residuals> residuals;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        const std::vector<double> v = numbers(fields);
        if (kind == "scenario" && v.size() == kScenarioValues) {
            residuals.emplace(residualsOf(v));
        } else if (kind == "point" && v.size() == 2 && residuals) {
            const LongitudeNode node = nodeAt(v[0]);
            const EcefVector e = onParallel(parallelAt(v[1], 0), node.cosLon, node.sinLon);
            std::printf("%a %a %a %a %a\n", e.x, e.y, e.z, residuals->tdoa(e), residuals->fdoa(e));
        } else {
            std::fprintf(stderr, "residual_probe: cannot read \"%s\"\n", line.c_str());
            return 2;
        }
    }
    return 0;
}
