// The results of the exports on the standard scenarios, as raw 64-bit
// patterns, against a file written once on Linux: every platform the library
// is built for must give the same bits. The file holds the inputs too, so
// that a platform's own arithmetic in the test support cannot move them.
//
//   twostar_golden_bits          prints the cases and their results
//   twostar_golden_bits FILE [CASE...]
//                                recomputes the results of the cases in FILE
//                                (or of those named) and lists every line
//                                that differs
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/drift.h"
#include "support/quality.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"
#include "twostar.h"

namespace twostar::testing {
namespace {

// Inputs: one measurement for the single-measurement exports, several for
// the combined fix.
struct Case {
    // Read back with the stream's >>, so a name must hold no spaces.
    std::string name;
    FixGrid grid;
    // The size picks the exports: resultsOf sends exactly one measurement to singleResults, any
    // other number to combinedResults.
    std::vector<Measurement> measurements;
};

constexpr ErrorSigmas kWithSatellites = {100e-9, 10e-3, 20, 1e-3};
constexpr FixGrid kStandardGrid = TWOSTAR_STANDARD_GRID;
// The area reads latMin, latMax, lonMin, lonMax, so this one covers longitudes -150 to 0; the two
// steps follow.
constexpr FixGrid kAmericasGrid = {{-60, 60, -150, 0}, 0.1, 0.3};

std::vector<Case> standardCases() {
    std::vector<Case> cases;
    const auto single = [&](const char *name, const Scenario &s, const FixGrid &grid) {
        cases.push_back({name, grid, {measurementOf(s, kWithSatellites)}});
    };
    single("wideCrossing", wideCrossing(), kStandardGrid);
    single("shallowCrossing", shallowCrossing(), kStandardGrid);
    single("mirrorSolution", mirrorSolution(), kStandardGrid);
    single("noCrossing", noCrossing(), kStandardGrid);
    single("satellitesAtRest", satellitesAtRest(), kStandardGrid);
    single("americas", americas(), kAmericasGrid);
    const DriftingPass pass;
    Case drift{"driftingPass", kStandardGrid, {}};
    // Four times give four measurements, which makes this the case that reaches TwoStar_MULTI.
    for (double hours : {0.0, 0.5, 1.0, 1.5}) drift.measurements.push_back(measurementOf(pass.at(hours), kMeasurementErrors));
    cases.push_back(drift);
    return cases;
}

// Comparing bits rather than values tells 0.0 from -0.0 and lets a NaN equal itself. The memcpy
// reads the pattern without breaking the aliasing rules.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double fromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Sixteen hex digits, whatever the platform's printf makes of a 64-bit integer.
std::string hex(std::uint64_t bits) {
    std::string digits(16, '0');
    // Fills from the right, lowest four bits first: 0x1f puts f at index 15, 1 at index 14 and
    // zeros before them. 1.0 comes out as 3ff0000000000000.
    for (int i = 15; i >= 0; --i, bits >>= 4) digits[i] = "0123456789abcdef"[bits & 15];
    return digits;
}

// A record made only of doubles, field by field.
template <class Record>
std::string hexOf(const Record &record) {
    // Checks the size only, and two ints would pass it. Records with integer members are therefore
    // written out by hand, as in solutionText and combinedResults.
    static_assert(sizeof(Record) % sizeof(double) == 0);
    double fields[sizeof(Record) / sizeof(double)];
    std::memcpy(fields, &record, sizeof record);
    std::string text;
    for (double f : fields) text += (text.empty() ? "" : " ") + hex(bitsOf(f));
    return text;
}

// The inverse of hexOf: takes as many tokens from the stream as the record has doubles, and leaves
// it at the next item of the line.
template <class Record>
void readRecord(std::istringstream &in, Record &record) {
    double fields[sizeof(Record) / sizeof(double)];
    for (double &f : fields) {
        // Declared inside the loop so that it is empty when the line runs out; stoull then throws
        // instead of reusing the previous field.
        std::string token;
        in >> token;
        f = fromBits(std::stoull(token, nullptr, 16));
    }
    std::memcpy(&record, fields, sizeof record);
}

std::string caseLine(const Case &c) {
    // The count stands before the measurements because parseCase must size its vector before it
    // can read them. Any change of order here has to be made there too, and the file written anew.
    std::string line = "case " + c.name + " " + hexOf(c.grid) + " " + std::to_string(c.measurements.size());
    for (const Measurement &m : c.measurements) line += " " + hexOf(m);
    return line;
}

Case parseCase(const std::string &line) {
    std::istringstream in(line);
    std::string word;
    std::size_t count = 0;
    Case c;
    in >> word >> c.name;
    readRecord(in, c.grid);
    in >> count;
    c.measurements.resize(count);
    for (Measurement &m : c.measurements) readRecord(in, m);
    return c;
}

// A line of rows as its row count and the FNV-1a hash of its fields' bits.
std::string lineChecksum(const char *name, double *rows, int count) {
    // With no rows the loop leaves this start value as it is, so an empty line prints as "rows 0
    // fnv1a cbf29ce484222325".
    std::uint64_t hash = 14695981039346656037ull;
    // Three doubles a row. The bytes are taken by shifting, lowest first, so the hash does not
    // depend on the machine's byte order; the product wraps modulo 2^64 as FNV-1a requires.
    for (int i = 0; i < count * 3; ++i)
        for (std::uint64_t bits = bitsOf(rows[i]), b = 0; b < 8; ++b, bits >>= 8)
            hash = (hash ^ (bits & 0xff)) * 1099511628211ull;
    // The array ends its life here, so the caller can hand the same pointer variable to the next
    // export but must not read the rows again.
    freeBuff(rows);
    return std::string(name) + " rows " + std::to_string(count) + " fnv1a " + hex(hash);
}

std::string solutionText(const FixSolution &s) {
    return hexOf(s.point) + " " + hex(bitsOf(s.tdoaResidual)) + " " + hex(bitsOf(s.fdoaResidual)) + " passes " +
           std::to_string(s.passes) + " status " + std::to_string(s.status);
}

// Gives six lines in a fixed order. check compares by position, so a line added, dropped or moved
// here shifts all that follow in the case.
std::vector<std::string> singleResults(const Measurement &m, const FixGrid &grid) {
    std::vector<std::string> lines;
    double *rows = nullptr;
    int count = 0;
    TwoStar_SCX(&m.sat1, &m.sat2, &m.station1, &m.station2, &m.refSite, &grid.area, m.dtoTarget, m.dtoRef, &rows,
                &count);
    lines.push_back(lineChecksum("tdoa", rows, count));
    TwoStar_PCX(&m.sat1, &m.sat2, &m.station1, &m.station2, &m.refSite, &grid.area, m.dfoTarget, m.dfoRef,
                m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef, &rows, &count);
    lines.push_back(lineChecksum("fdoa", rows, count));

    // This export gets a zeroed area instead of the case's grid, so the standardFix line does not
    // follow the grid, not even for americas.
    SearchArea area{};
    FixResult fix{};
    TwoStar_DTFO_DW(&m.sat1, &m.sat2, &m.station1, &m.station2, &m.refSite, &area, m.dtoTarget, m.dfoTarget,
                    m.dtoRef, m.dfoRef, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef, &fix);
    lines.push_back("standardFix " + hexOf(fix));

    FixReport report{};
    // Must run before TwoStar_ERR, which takes the primary point from this report: a primary that
    // differs can make the quality line differ as well.
    TwoStar_FIX(&m, &grid, &report);
    lines.push_back("primary " + solutionText(report.primary));
    lines.push_back("secondary " + solutionText(report.secondary));

    FixQuality q{};
    TwoStar_ERR(&m.sat1, &m.sat2, &m.station1, &m.station2, &m.refSite, m.dtoTarget, m.dfoTarget, m.dtoRef,
                m.dfoRef, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef, &report.primary.point, &m.sigmas, &q);
    const double qualityFields[] = {q.tdoaResidual, q.fdoaResidual, q.height, q.crossingAngle,
                                    q.semiMajor,    q.semiMinor,    q.orientation, q.cep50};
    std::string quality = "quality";
    for (double f : qualityFields) quality += " " + hex(bitsOf(f));
    lines.push_back(quality + " status " + std::to_string(q.status));
    return lines;
}

std::vector<std::string> combinedResults(const std::vector<Measurement> &ms) {
    MultiFix f{};
    // One entry per measurement, for the export to fill; with the combined line, driftingPass
    // gives five result lines.
    std::vector<MeasurementFit> fits(ms.size());
    TwoStar_MULTI(ms.data(), static_cast<int>(ms.size()), nullptr, &f, fits.data());
    const double fields[] = {f.position.lon,   f.position.lat,      f.position.height,
                             f.semiMajor,      f.semiMinor,         f.orientation,
                             f.cep50,          f.covarianceEast,    f.covarianceNorth,
                             f.covarianceEastNorth, f.cost,         f.pValue};
    std::string combined = "combined";
    for (double v : fields) combined += " " + hex(bitsOf(v));
    combined += " dof " + std::to_string(f.degreesOfFreedom) + " outliers " + std::to_string(f.outliers) +
                " iterations " + std::to_string(f.iterations) + " status " + std::to_string(f.status);
    std::vector<std::string> lines = {combined};
    for (const MeasurementFit &fit : fits)
        lines.push_back("fit " + hex(bitsOf(fit.tdoaResidual)) + " " + hex(bitsOf(fit.fdoaResidual)) + " " +
                        hex(bitsOf(fit.tdoaNormalised)) + " " + hex(bitsOf(fit.fdoaNormalised)) + " outlier " +
                        std::to_string(fit.outlier));
    return lines;
}

std::vector<std::string> resultsOf(const Case &c) {
    return c.measurements.size() == 1 ? singleResults(c.measurements[0], c.grid) : combinedResults(c.measurements);
}

int print() {
    for (const Case &c : standardCases()) {
        std::cout << caseLine(c) << "\n";
        // The two leading spaces set results apart from case lines; check relies on them to
        // compare and to find the next case.
        for (const std::string &line : resultsOf(c)) std::cout << "  " << line << "\n";
    }
    return 0;
}

// The cases of the file recomputed, all or those named; the results must
// equal the file's lines.
int check(const char *path, const std::vector<std::string> &names) {
    std::ifstream file(path);
    if (!file) {
        std::cerr << "cannot read " << path << "\n";
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // A file with Windows line ends would otherwise differ in every line where the stream
        // keeps the carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    int cases = 0, differing = 0;
    for (std::size_t i = 0; i < lines.size();) {
        // True unless the line starts with "case ". A surplus result or a blank line after a case
        // also ends up here and stops the run with 2.
        if (lines[i].rfind("case ", 0) != 0) {
            std::cerr << path << ":" << i + 1 << ": not a case line\n";
            return 2;
        }
        const Case c = parseCase(lines[i++]);
        if (!names.empty() && std::find(names.begin(), names.end(), c.name) == names.end()) {
            while (i < lines.size() && lines[i].rfind("case ", 0) != 0) ++i;
            continue;
        }
        ++cases;
        for (const std::string &result : resultsOf(c)) {
            // The placeholder lacks the two leading spaces, so it cannot match. If a result is
            // missing in mid-file, the next case's own line is used up here, and the outer loop
            // then stops at that case's first result.
            const std::string expected = i < lines.size() ? lines[i++] : "(end of file)";
            if (expected == "  " + result) continue;
            ++differing;
            std::cout << c.name << ":\n  expected " << expected << "\n  computed   " << result << "\n";
        }
    }
    std::cout << cases << " cases, " << differing << " results differ\n";
    // Compares counts, so a name absent from the file fails the run, and so does one given twice:
    // two names, one case.
    const bool allFound = names.empty() || static_cast<std::size_t>(cases) == names.size();
    // Without the test on cases, an empty file would pass. Exit codes: 0 for equal, 1 for a
    // difference or a case not found, 2 for a file that cannot be read or parsed.
    return differing == 0 && cases > 0 && allFound ? 0 : 1;
}

}  // namespace
}  // namespace twostar::testing

int main(int argc, char **argv) {
    if (argc == 1) return twostar::testing::print();
    // With FILE alone the list of names is empty, which check takes as all cases.
    return twostar::testing::check(argv[1], std::vector<std::string>(argv + 2, argv + argc));
}
