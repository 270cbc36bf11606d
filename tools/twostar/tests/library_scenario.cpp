/*
 * Turns a scenario's JSON into the library's structs and runs the library on them directly, which
 * gives tests results to compare with the tool's. fromJson fills a LibraryScenario, and the other
 * functions take it unchanged and pass its parts to one library call each. The line functions
 * search the scenario's area, while the report uses its grid. Row arrays allocated by the library
 * are copied into vectors and released before they reach the caller.
 */
#include "library_scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace twostar::tool_test {

namespace {

// Each array must hold three numbers: at throws on a missing key, but the indexing of a const
// array does not check its length.
SatState satellite(const nlohmann::json &j) {
    const auto &p = j.at("positionMeters"), &v = j.at("velocityMetersPerSecond");
    return {p[0], p[1], p[2], v[0], v[1], v[2]};
}

// Longitude comes first in GeoPoint; swapped values would still compile.
GeoPoint site(const nlohmann::json &j) { return {j.at("lonDegrees"), j.at("latDegrees"), j.at("heightMeters")}; }

// Takes over the library's array: copies it, then frees it, so the caller must not use the pointer
// again. count is in rows, not doubles, and CountedRow has to match the layout of the doubles in
// the array.
std::vector<CountedRow> takeRows(double *array, int count) {
    const auto *rows = reinterpret_cast<const CountedRow *>(array);
    std::vector<CountedRow> copy(rows, rows + count);
    freeBuff(array);
    return copy;
}

}  // namespace

// Required fields are read with at, which throws when one is missing; searchArea, grid and
// standardDeviations may be absent.
LibraryScenario fromJson(const nlohmann::json &j) {
    LibraryScenario s{};
    s.sat1 = satellite(j.at("sat1"));
    s.sat2 = satellite(j.at("sat2"));
    s.station1 = site(j.at("station1"));
    s.station2 = site(j.at("station2"));
    s.refSite = site(j.at("refSite"));
    s.area = {-60, 60, 0, 150};
    // The fix searches the grid, else the search area with the standard steps, else the standard grid.
    if (j.contains("searchArea")) {
        const auto &a = j["searchArea"];
        s.area = {a.at("latMinDegrees"), a.at("latMaxDegrees"), a.at("lonMinDegrees"), a.at("lonMaxDegrees")};
        s.grid = FixGrid{s.area, 0.1, 0.3};
    }
    // Comes after searchArea so that it wins when a file has both. s.area keeps the searchArea, so
    // the lines and the fix may then cover different regions.
    if (j.contains("grid")) {
        const auto &g = j["grid"];
        s.grid = FixGrid{{g.at("latMinDegrees"), g.at("latMaxDegrees"), g.at("lonMinDegrees"), g.at("lonMaxDegrees")},
                         g.value("tdoaStepDegrees", 0.1), g.value("fdoaStepDegrees", 0.3)};
    }
    const auto &m = j.at("measurements"), &c = j.at("carriers");
    s.dtoTarget = m.at("dtoTargetSeconds");
    s.dfoTarget = m.at("dfoTargetHertz");
    s.dtoRef = m.at("dtoRefSeconds");
    s.dfoRef = m.at("dfoRefHertz");
    s.fUpTarget = c.at("fUpTargetHertz");
    s.fDownTarget = c.at("fDownTargetHertz");
    s.fUpRef = c.at("fUpRefHertz");
    s.fDownRef = c.at("fDownRefHertz");
    if (j.contains("standardDeviations")) {
        // The deprecated names gave the deviation of target minus reference, a
        // difference of two independent errors; the library takes either one's.
        const auto &d = j["standardDeviations"];
        // The current name wins if both are given, and neither one throws. A deprecated 1e-7
        // becomes about 7.07e-8.
        auto each = [&](const char *name, const char *deprecated) {
            return d.contains(name) ? d[name].get<double>() : d.at(deprecated).get<double>() / std::sqrt(2.0);
        };
        s.sigmas = ErrorSigmas{each("timeDifferenceSeconds", "dtoSeconds"), each("frequencyDifferenceHertz", "dfoHertz"),
                               d.value("satPositionMeters", 0.0), d.value("satVelocityMetersPerSecond", 0.0)};
    }
    return s;
}

// A file that cannot be opened reads as empty, and parse throws on that.
LibraryScenario fromFile(const std::string &path) { return fromJson(nlohmann::json::parse(std::ifstream(path))); }

// Passes a zeroed local area and not s.area, so the file's searchArea, grid and deviations play no
// part in this fix.
FixResult libraryFix(const LibraryScenario &s) {
    SearchArea area{};
    FixResult fix{};
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dfoTarget,
                    s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &fix);
    return fix;
}

// Filled by position with many doubles in a row, so the order must follow Measurement exactly.
Measurement measurementOf(const LibraryScenario &s) {
    return {s.sat1,     s.sat2,      s.station1, s.station2,  s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
            s.dfoRef,   s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, s.sigmas.value_or(ErrorSigmas{})};
}

FixReport libraryReport(const LibraryScenario &s, double elevationMask) {
    const Measurement m = measurementOf(s);
    const FixSettings settings = {s.grid.value_or(FixGrid TWOSTAR_STANDARD_GRID), elevationMask};
    FixReport report{};
    TwoStar_FIXS(&m, &settings, &report);
    return report;
}

// value() throws without deviations, where measurementOf would put in zeros.
FixQuality libraryQuality(const LibraryScenario &s, const GeoPoint &point) {
    FixQuality quality{};
    TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
                s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &point, &s.sigmas.value(), &quality);
    return quality;
}

std::vector<CountedRow> libraryTdoaRows(const LibraryScenario &s) {
    double *rows = nullptr;
    int count = 0;
    TwoStar_SCXN(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &s.area, s.dtoTarget, s.dtoRef, &rows, &count);
    return takeRows(rows, count);
}

std::vector<CountedRow> libraryFdoaRows(const LibraryScenario &s) {
    double *rows = nullptr;
    int count = 0;
    TwoStar_PCXN(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &s.area, s.dfoTarget, s.dfoRef, s.fUpTarget,
                 s.fDownTarget, s.fUpRef, s.fDownRef, &rows, &count);
    return takeRows(rows, count);
}

// A row with 2 crossings gives two points, otherwise lonA alone: lat 10 with lonA 20 and lonB 30
// gives (20, 10) and (30, 10). Sorting makes lists comparable whatever the order of their rows.
std::vector<LonLat> crossingsOf(const std::vector<CountedRow> &rows) {
    std::vector<LonLat> points;
    for (const CountedRow &r : rows) {
        points.push_back({r.lonA, r.lat});
        if (r.crossings == 2) points.push_back({r.lonB, r.lat});
    }
    std::sort(points.begin(), points.end());
    return points;
}

}  // namespace twostar::tool_test
