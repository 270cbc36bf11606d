// What the C interface returns for inputs given on the command line, printed
// with round-trip precision, so that the Python tests compare the binding
// with the library called from C++ on exactly the same numbers.
//
//   measure GEOMETRY EMITTER(3) FUP_T FDOWN_T FUP_R FDOWN_R TIME_BIAS FREQ_BIAS
//           -> dtoTarget dfoTarget dtoRef dfoRef
//   scx GEOMETRY AREA(4) DTO_T DTO_R                          -> count, then one counted row a line
//   pcx GEOMETRY AREA(4) DFO_T DFO_R FUP_T FDOWN_T FUP_R FDOWN_R -> count, then one counted row a line
//   fix GEOMETRY DTO_T DFO_T DTO_R DFO_R FUP_T FDOWN_T FUP_R FDOWN_R -> primary, then secondary
//   quality GEOMETRY DTO_T DFO_T DTO_R DFO_R FUP_T FDOWN_T FUP_R FDOWN_R POINT(3) SIGMAS(4)
//           -> the eight numbers of FixQuality in order, then its status
//   fixover MEASUREMENT [SETTINGS]   -> primary, then secondary: point(3), residuals(2), passes, status
//   multi [SETTINGS] MEASUREMENT...  -> the fields of MultiFix in order, of the fix, then of the
//                                       alternative, then each fit's on a line
//   check MEASUREMENT [EMITTER(3)]   -> count, then each finding: code severity value limit fitsAs
//                                       on a line, its sentence on the next
//   version                          -> the header's version: major, minor, patch
//
// GEOMETRY is sat1(6) sat2(6) station1(3) station2(3) refSite(3); MEASUREMENT
// is GEOMETRY, the eight numbers after it in the order of TwoStar_DTFO_DW and
// SIGMAS(4); SETTINGS is the grid's area(4) tdoaStep fdoaStep and the
// elevation mask, without them the standard settings (a null pointer).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/quality.h"
#include "support/scenario.h"

namespace {

using namespace twostar::testing;

constexpr int kGeometryValues = 21;
constexpr std::size_t kMeasurementValues = kGeometryValues + 8 + 4;
constexpr std::size_t kSettingsValues = 7;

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

// The four measurements and four carriers, in the order of TwoStar_DTFO_DW.
void takeMeasurements(Scenario &s, Arguments &in) {
    for (double *v : {&s.dtoTarget, &s.dfoTarget, &s.dtoRef, &s.dfoRef, &s.fUpTarget, &s.fDownTarget, &s.fUpRef,
                      &s.fDownRef})
        *v = in.take();
}

Measurement measurement(Arguments &in) {
    Scenario s = geometry(in);
    takeMeasurements(s, in);
    const ErrorSigmas sigmas = {in.take(), in.take(), in.take(), in.take()};
    return measurementOf(s, sigmas);
}

FixSettings settings(Arguments &in) { return {{in.area(), in.take(), in.take()}, in.take()}; }

void printSolution(const FixSolution &s) {
    std::printf("%.17g %.17g %.17g %.17g %.17g %d %d\n", s.point.lon, s.point.lat, s.point.height, s.tdoaResidual,
                s.fdoaResidual, s.passes, s.status);
}

int runFixOver(Arguments &in) {
    const Measurement m = measurement(in);
    std::optional<FixSettings> given;
    if (in.values.size() - in.next == kSettingsValues) given = settings(in);
    FixReport report{};
    TwoStar_FIXS(&m, given ? &*given : nullptr, &report);
    printSolution(report.primary);
    printSolution(report.secondary);
    return 0;
}

void printMultiFix(const MultiFix &f) {
    std::printf("%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %.17g %d %d %d %d\n",
                f.position.lon, f.position.lat, f.position.height, f.semiMajor, f.semiMinor, f.orientation, f.cep50,
                f.covarianceEast, f.covarianceNorth, f.covarianceEastNorth, f.cost, f.degreesOfFreedom, f.pValue,
                f.outliers, f.candidates, f.iterations, f.status);
}

int runMulti(Arguments &in) {
    std::optional<FixSettings> given;
    if (in.values.size() % kMeasurementValues == kSettingsValues) given = settings(in);
    std::vector<Measurement> ms;
    while (in.next < in.values.size()) ms.push_back(measurement(in));
    MultiFix f{}, alternative{};
    std::vector<MeasurementFit> fits(ms.size());
    TwoStar_MULTIS(ms.data(), static_cast<int>(ms.size()), given ? &*given : nullptr, &f, &alternative, fits.data());
    printMultiFix(f);
    printMultiFix(alternative);
    for (const MeasurementFit &fit : fits)
        std::printf("%.17g %.17g %.17g %.17g %d\n", fit.tdoaResidual, fit.fdoaResidual, fit.tdoaNormalised,
                    fit.fdoaNormalised, fit.outlier);
    return 0;
}

int runCheck(Arguments &in) {
    const Measurement m = measurement(in);
    std::optional<GeoPoint> emitter;
    if (in.next < in.values.size()) emitter = in.point();
    CheckFinding findings[TWOSTAR_CHECK_MAX_FINDINGS];
    int count = 0;
    TwoStar_CHECK(&m, emitter ? &*emitter : nullptr, findings, TWOSTAR_CHECK_MAX_FINDINGS, &count);
    std::printf("%d\n", count);
    for (int i = 0; i < count; ++i) {
        const CheckFinding &f = findings[i];
        std::vector<char> sentence(static_cast<std::size_t>(TwoStar_EXPLAIN(&f, nullptr, 0)) + 1);
        TwoStar_EXPLAIN(&f, sentence.data(), static_cast<int>(sentence.size()));
        std::printf("%d %d %.17g %.17g %d\n%s\n", f.code, f.severity, f.value, f.limit, f.fitsAs, sentence.data());
    }
    return 0;
}

void printRows(const CountedLine &line) {
    std::printf("%d\n", line.count);
    for (const CountedRow &row : line)
        std::printf("%.17g %.17g %.17g %.17g\n", row.lat, row.lonA, row.lonB, row.crossings);
}

void printPoint(const GeoPoint &p) { std::printf("%.17g %.17g %.17g\n", p.lon, p.lat, p.height); }

int finish(int status, const Arguments &in) {
    if (in.next != in.values.size()) {
        std::fprintf(stderr, "%zu values left over\n", in.values.size() - in.next);
        return 2;
    }
    return status;
}

int run(const char *mode, Arguments &in) {
    if (std::strcmp(mode, "fixover") == 0) return finish(runFixOver(in), in);
    if (std::strcmp(mode, "multi") == 0) return finish(runMulti(in), in);
    if (std::strcmp(mode, "check") == 0) return finish(runCheck(in), in);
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
        CountedLine line;
        traceTdoa(s, area, line);
        printRows(line);
    } else if (std::strcmp(mode, "pcx") == 0) {
        const SearchArea area = in.area();
        for (double *v : {&s.dfoTarget, &s.dfoRef, &s.fUpTarget, &s.fDownTarget, &s.fUpRef, &s.fDownRef})
            *v = in.take();
        CountedLine line;
        traceFdoa(s, area, line);
        printRows(line);
    } else if (std::strcmp(mode, "fix") == 0) {
        takeMeasurements(s, in);
        const FixResult result = fix(s);
        printPoint(result.primary);
        printPoint(result.secondary);
    } else if (std::strcmp(mode, "quality") == 0) {
        takeMeasurements(s, in);
        const GeoPoint point = in.point();
        const ErrorSigmas sigmas = {in.take(), in.take(), in.take(), in.take()};
        const FixQuality q = assess(s, point, sigmas);
        std::printf("%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d\n", q.tdoaResidual, q.fdoaResidual, q.height,
                    q.crossingAngle, q.semiMajor, q.semiMinor, q.orientation, q.cep50, q.status);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    return finish(0, in);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "version") == 0) {
        std::printf("%d %d %d\n", TWOSTAR_VERSION_MAJOR, TWOSTAR_VERSION_MINOR, TWOSTAR_VERSION_PATCH);
        return 0;
    }
    if (argc < 2 + kGeometryValues) {
        std::fprintf(stderr, "usage: %s measure|scx|pcx|fix|quality|fixover|multi|check NUMBERS... | version\n",
                     argv[0]);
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
