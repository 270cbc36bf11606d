#include "library_scenario.h"

#include <algorithm>
#include <fstream>

namespace twostar::tool_test {

namespace {

SatState satellite(const nlohmann::json &j) {
    const auto &p = j.at("positionMeters"), &v = j.at("velocityMetersPerSecond");
    return {p[0], p[1], p[2], v[0], v[1], v[2]};
}

GeoPoint site(const nlohmann::json &j) { return {j.at("lonDegrees"), j.at("latDegrees"), j.at("heightMeters")}; }

std::vector<LineRow> takeRows(double *array, int count) {
    const auto *rows = reinterpret_cast<const LineRow *>(array);
    std::vector<LineRow> copy(rows, rows + count);
    freeBuff(array);
    return copy;
}

}  // namespace

LibraryScenario fromJson(const nlohmann::json &j) {
    LibraryScenario s{};
    s.sat1 = satellite(j.at("sat1"));
    s.sat2 = satellite(j.at("sat2"));
    s.station1 = site(j.at("station1"));
    s.station2 = site(j.at("station2"));
    s.refSite = site(j.at("refSite"));
    s.area = {-60, 60, 0, 150};
    if (j.contains("searchArea")) {
        const auto &a = j["searchArea"];
        s.area = {a.at("latMinDegrees"), a.at("latMaxDegrees"), a.at("lonMinDegrees"), a.at("lonMaxDegrees")};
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
    return s;
}

LibraryScenario fromFile(const std::string &path) { return fromJson(nlohmann::json::parse(std::ifstream(path))); }

FixResult libraryFix(const LibraryScenario &s) {
    SearchArea area{};
    FixResult fix{};
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dfoTarget,
                    s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &fix);
    return fix;
}

std::vector<LineRow> libraryTdoaRows(const LibraryScenario &s) {
    double *rows = nullptr;
    int count = 0;
    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &s.area, s.dtoTarget, s.dtoRef, &rows, &count);
    return takeRows(rows, count);
}

std::vector<LineRow> libraryFdoaRows(const LibraryScenario &s) {
    double *rows = nullptr;
    int count = 0;
    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &s.area, s.dfoTarget, s.dfoRef, s.fUpTarget,
                s.fDownTarget, s.fUpRef, s.fDownRef, &rows, &count);
    return takeRows(rows, count);
}

std::vector<LonLat> crossingsOf(const std::vector<LineRow> &rows) {
    std::vector<LonLat> points;
    for (const LineRow &r : rows) {
        points.push_back({r.lonA, r.lat});
        if (r.lonB != -1) points.push_back({r.lonB, r.lat});
    }
    std::sort(points.begin(), points.end());
    return points;
}

}  // namespace twostar::tool_test
