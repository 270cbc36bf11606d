// Fuzz target: TwoStar_SCX, TwoStar_PCX and their counted forms on arbitrary
// records and areas. Every result must keep the contract of the line exports
// and give the reference path's bits; a broken rule aborts, so the fuzzer
// keeps the input.
#include <cstdio>
#include <cstdlib>

#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "lines/lines.h"
#include "reference/literal.h"
#include "support/contract.h"
#include "support/same_bits.h"

namespace {

using twostar::fuzz::Input;

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "line contract broken: %s\n", rule);
    std::abort();
}

// The rows of the reference path (tests/reference/), every grid point evaluated.
std::vector<CountedRow> literalRows(const twostar::fuzz::Records &r, bool frequencyLine) {
    using namespace twostar;
    if (frequencyLine)
        return literal::traceFdoa(r.sat1, r.sat2, r.station1, r.station2, r.refSite, r.area, r.dfoTarget, r.dfoRef,
                                  r.fUpTarget, r.fDownTarget, r.fUpRef, r.fDownRef);
    return literal::traceTdoa(r.sat1, r.sat2, r.station1, r.station2, r.refSite, r.area, r.dtoTarget, r.dtoRef);
}

// The library's sweep itself, on any area: the exports refuse areas off the Earth.
std::vector<twostar::TracedRow> sweptRows(const twostar::fuzz::Records &r, bool frequencyLine) {
    using namespace twostar;
    const Residuals rho = residualsOf(Measurement{r.sat1, r.sat2, r.station1, r.station2, r.refSite, r.dtoTarget,
                                                  r.dfoTarget, r.dtoRef, r.dfoRef, r.fUpTarget, r.fDownTarget,
                                                  r.fUpRef, r.fDownRef, r.sigmas});
    return frequencyLine ? traceLine(r.area, rho.fdoa) : traceLine(r.area, rho.tdoa);
}

std::vector<double> fieldsOf(const LineRow &row) { return {row.lat, row.lonA, row.lonB}; }
std::vector<double> fieldsOf(const CountedRow &row) { return {row.lat, row.lonA, row.lonB, row.crossings}; }
std::vector<double> fieldsOf(const twostar::TracedRow &row) {
    return {row.lat, row.lonA, row.lonB, static_cast<double>(row.crossings())};
}

// Whether rows hold exactly the fields of expected, bit for bit.
template <class Expected>
bool sameRows(const std::vector<Expected> &expected, const double *rows, int count) {
    if (static_cast<std::size_t>(count) != expected.size()) return false;
    const std::size_t width = fieldsOf(Expected{}).size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::vector<double> e = fieldsOf(expected[i]);
        for (std::size_t f = 0; f < width; ++f)
            if (!twostar::testing::sameBits(e[f], rows[width * i + f])) return false;
    }
    return true;
}

bool sameRows(const std::vector<CountedRow> &expected, const std::vector<twostar::TracedRow> &swept) {
    if (swept.size() != expected.size()) return false;
    for (std::size_t i = 0; i < swept.size(); ++i) {
        const std::vector<double> e = fieldsOf(expected[i]), a = fieldsOf(swept[i]);
        for (std::size_t f = 0; f < e.size(); ++f)
            if (!twostar::testing::sameBits(e[f], a[f])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar;
    const Input input = fuzz::decode(data, size);
    fuzz::Records r = input.records;
    const bool frequencyLine = input.choice & 1;
    const double step = frequencyLine ? kFdoaStep : kTdoaStep;
    r.area = fuzz::boundedArea(r.area, step);

    // Poisoned, so that an out-parameter left unwritten shows.
    double *rows = reinterpret_cast<double *>(&r);
    int rowCount = -1;
    const SatState *sat1 = fuzz::unlessNull(input, 0, &r.sat1);
    const SatState *sat2 = fuzz::unlessNull(input, 1, &r.sat2);
    const GeoPoint *station1 = fuzz::unlessNull(input, 2, &r.station1);
    const GeoPoint *station2 = fuzz::unlessNull(input, 3, &r.station2);
    const GeoPoint *refSite = fuzz::unlessNull(input, 4, &r.refSite);
    const SearchArea *area = fuzz::unlessNull(input, 5, &r.area);
    double **rowsOut = fuzz::unlessNull(input, 6, &rows);
    int *countOut = fuzz::unlessNull(input, 7, &rowCount);
    // The counted exports on choice bit 1: the same lines with every crossing counted.
    const bool counted = input.choice & 2;
    const auto timeLine = counted ? TwoStar_SCXN : TwoStar_SCX;
    const auto frequencyLineOf = counted ? TwoStar_PCXN : TwoStar_PCX;
    if (frequencyLine)
        frequencyLineOf(sat1, sat2, station1, station2, refSite, area, r.dfoTarget, r.dfoRef, r.fUpTarget,
                        r.fDownTarget, r.fUpRef, r.fDownRef, rowsOut, countOut);
    else
        timeLine(sat1, sat2, station1, station2, refSite, area, r.dtoTarget, r.dtoRef, rowsOut, countOut);

    const bool anyNull = input.nullArgument < 8;
    if (!rowsOut) {
        if (rowCount != 0) broken("no row count 0 without a row array");
        return 0;
    }
    if (!countOut) {
        if (rows != nullptr) broken("a row array without a row count");
        return 0;
    }
    if (anyNull && rowCount != 0) broken("rows from a null argument");
    if (const char *rule = counted ? testing::countedLineViolation(r.area, step, rows, rowCount)
                                   : testing::lineViolation(r.area, step, rows, rowCount))
        broken(rule);
    // The fast scan must give the reference's bits on any input: the sweep on
    // any area, the exports on areas on the Earth.
    if (!anyNull) {
        std::vector<CountedRow> expected = literalRows(r, frequencyLine);
        if (!sameRows(expected, sweptRows(r, frequencyLine))) broken("swept rows differ from the reference path");
        if (!onTheEarth(r.area)) expected.clear();
        if (counted ? !sameRows(expected, rows, rowCount) : !sameRows(literal::marked(expected), rows, rowCount))
            broken("rows differ from the reference path");
    }
    freeBuff(rows);
    return 0;
}
