// Locate an emitter from one time- and frequency-difference measurement
// through two geostationary satellites, from C++.
//
// The same scenario as the C host, through a thin C++ layer a host would
// write once: row arrays owned by a unique_ptr that releases them through
// freeBuff, and std::optional for a solution that does not exist.
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include <twostar.h>

#include "geostationary_scenario.h"

namespace {

constexpr double kNoSolution = 999;  // all three fields of a missing solution

struct ReleaseRows {
    void operator()(double *rows) const { freeBuff(rows); }
};

// A traced line; its rows stay valid as long as the Line lives.
class Line {
public:
    Line(double *rows, int count) : rows_(rows), count_(count) {}
    std::span<const LineRow> rows() const {
        return {reinterpret_cast<const LineRow *>(rows_.get()), static_cast<std::size_t>(count_)};
    }

private:
    std::unique_ptr<double[], ReleaseRows> rows_;
    int count_;
};

Line timeDifferenceLine(const ExampleScenario &s, const SearchArea &area) {
    double *rows = nullptr;
    int count = 0;
    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dtoRef, &rows,
                &count);
    return {rows, count};
}

Line frequencyDifferenceLine(const ExampleScenario &s, const SearchArea &area) {
    double *rows = nullptr;
    int count = 0;
    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dfoTarget, s.dfoRef,
                s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &rows, &count);
    return {rows, count};
}

struct Fix {
    std::optional<GeoPoint> primary, secondary;
};

std::optional<GeoPoint> solution(const GeoPoint &p) {
    if (p.lon == kNoSolution && p.lat == kNoSolution && p.height == kNoSolution) return std::nullopt;
    return p;
}

Fix locate(const ExampleScenario &s) {
    SearchArea area;  // written by the fix
    FixResult result;
    // Note the order: target time, target frequency, reference time, reference frequency.
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dfoTarget,
                    s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &result);
    return {solution(result.primary), solution(result.secondary)};
}

void print(const char *name, const Line &line) {
    const auto rows = line.rows();
    if (rows.empty()) {
        std::printf("%-26s empty\n", name);
        return;
    }
    std::printf("%-26s %4zu rows, latitudes %.1f to %.1f\n", name, rows.size(), rows.front().lat,
                rows.back().lat);
}

void print(const char *name, const std::optional<GeoPoint> &p, const GeoPoint &emitter) {
    if (!p) {
        std::printf("%-10s none\n", name);
        return;
    }
    std::printf("%-10s lon %10.6f, lat %10.6f, height %6.1f m: %.3f km from the emitter\n", name, p->lon, p->lat,
                p->height, distanceKm(&*p, &emitter));
}

}  // namespace

int main() {
    const ExampleScenario scenario = exampleScenario();
    const SearchArea area = {-60, 60, 0, 150};  // degrees; the area the fix searches, too

    print("time-difference line", timeDifferenceLine(scenario, area));
    print("frequency-difference line", frequencyDifferenceLine(scenario, area));
    const Fix fix = locate(scenario);
    print("primary", fix.primary, scenario.emitter);
    print("secondary", fix.secondary, scenario.emitter);
    return fix.primary ? 0 : 1;
}
