// A scenario: the geometry of one observation and its measurements, as read
// from and written to the tool's JSON files.
#pragma once

#include <optional>
#include <string>

#include "twostar.h"

namespace twostar::cli {

// The carrier frequencies of the target and reference signals, hertz.
struct Carriers {
    double fUpTargetHertz = 0, fDownTargetHertz = 0;
    double fUpRefHertz = 0, fDownRefHertz = 0;
};

// The measured time differences (seconds) and frequency differences (hertz):
// arrival via satellite 2 minus arrival via satellite 1.
struct Measurements {
    double dtoTargetSeconds = 0, dfoTargetHertz = 0;
    double dtoRefSeconds = 0, dfoRefHertz = 0;
};

// The uncertainty of the target's measurements relative to the reference's.
struct StandardDeviations {
    double dtoSeconds = 0, dfoHertz = 0;
};

struct Scenario {
    std::string description;
    SatState sat1{}, sat2{};
    GeoPoint station1{}, station2{}, refSite{};
    Carriers carriers;
    std::optional<Measurements> measurements;  // absent in a file meant for simulate
    std::optional<SearchArea> searchArea;      // where lines and maps are traced
    std::optional<StandardDeviations> standardDeviations;
    std::optional<GeoPoint> emitter;  // the true position, when known (simulated data)
};

// The area the fix itself traces both lines in; the default for lines and maps.
inline constexpr SearchArea kFixArea = {-60, 60, 0, 150};  // degrees

inline SearchArea searchAreaOf(const Scenario &scenario) {
    return scenario.searchArea.value_or(kFixArea);
}

}  // namespace twostar::cli
