// What the C interface returns for inputs given on the command line, printed
// with round-trip precision, so that the Python tests compare the binding
// with the library called from C++ on exactly the same numbers.
//
//   measure GEOMETRY EMITTER(3) FUP_T FDOWN_T FUP_R FDOWN_R TIME_BIAS FREQ_BIAS
//           -> dtoTarget dfoTarget dtoRef dfoRef
//   scx GEOMETRY AREA(4) DTO_T DTO_R                          -> count, then one row a line
//   pcx GEOMETRY AREA(4) DFO_T DFO_R FUP_T FDOWN_T FUP_R FDOWN_R -> count, then one row a line
//   fix GEOMETRY DTO_T DFO_T DTO_R DFO_R FUP_T FDOWN_T FUP_R FDOWN_R -> primary, then secondary
//
// GEOMETRY is sat1(6) sat2(6) station1(3) station2(3) refSite(3).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "support/scenario.h"

namespace {

using namespace twostar::testing;

constexpr int kGeometryValues = 21;

struct Arguments {
    std::vector<double> values;
    std::size_t next = 0;
    double take() { return values.at(next++); }
    SatState sat() { return {take(), take(), take(), take(), take(), take()}; }
    GeoPoint point() { return {take(), take(), take()}; }
    SearchArea area() { return {take(), take(), take(), take()}; }
};

Scenario geometry(Arguments &in) {
    Scenario s{};
    s.sat1 = in.sat();
    s.sat2 = in.sat();
    s.station1 = in.point();
    s.station2 = in.point();
    s.refSite = in.point();
    return s;
}

void printRows(const Line &line) {
    std::printf("%d\n", line.count);
    for (const LineRow &row : line) std::printf("%.17g %.17g %.17g\n", row.lat, row.lonA, row.lonB);
}

void printPoint(const GeoPoint &p) { std::printf("%.17g %.17g %.17g\n", p.lon, p.lat, p.height); }

int run(const char *mode, Arguments &in) {
    Scenario s = geometry(in);
    if (std::strcmp(mode, "measure") == 0) {
        Setup setup{s.sat1, s.sat2, s.station1, s.station2, s.refSite, in.point()};
        setup.fUpTarget = in.take();
        setup.fDownTarget = in.take();
        setup.fUpRef = in.take();
        setup.fDownRef = in.take();
        setup.timeBias = in.take();
        setup.frequencyBias = in.take();
        const Scenario m = makeScenario(setup);
        std::printf("%.17g %.17g %.17g %.17g\n", m.dtoTarget, m.dfoTarget, m.dtoRef, m.dfoRef);
    } else if (std::strcmp(mode, "scx") == 0) {
        const SearchArea area = in.area();
        s.dtoTarget = in.take();
        s.dtoRef = in.take();
        Line line;
        traceTdoa(s, area, line);
        printRows(line);
    } else if (std::strcmp(mode, "pcx") == 0) {
        const SearchArea area = in.area();
        for (double *v : {&s.dfoTarget, &s.dfoRef, &s.fUpTarget, &s.fDownTarget, &s.fUpRef, &s.fDownRef})
            *v = in.take();
        Line line;
        traceFdoa(s, area, line);
        printRows(line);
    } else if (std::strcmp(mode, "fix") == 0) {
        for (double *v : {&s.dtoTarget, &s.dfoTarget, &s.dtoRef, &s.dfoRef, &s.fUpTarget, &s.fDownTarget,
                          &s.fUpRef, &s.fDownRef})
            *v = in.take();
        const FixResult result = fix(s);
        printPoint(result.primary);
        printPoint(result.secondary);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    if (in.next != in.values.size()) {
        std::fprintf(stderr, "%zu values left over\n", in.values.size() - in.next);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 + kGeometryValues) {
        std::fprintf(stderr, "usage: %s measure|scx|pcx|fix NUMBERS...\n", argv[0]);
        return 2;
    }
    Arguments in;
    for (int i = 2; i < argc; ++i) in.values.push_back(std::strtod(argv[i], nullptr));
    try {
        return run(argv[1], in);
    } catch (const std::out_of_range &) {
        std::fprintf(stderr, "too few values for %s\n", argv[1]);
        return 2;
    }
}
