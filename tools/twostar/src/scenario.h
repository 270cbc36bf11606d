// A scenario: the geometry of one observation and its measurements, as read
// from and written to the tool's JSON files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orbit_input.h"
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

// The standard deviation of each measured difference, the target's and the
// reference's alike, as the library takes it.
struct MeasurementDeviations {
    double timeDifferenceSeconds = 0, frequencyDifferenceHertz = 0;
};

struct StandardDeviations {
    MeasurementDeviations measurements;
    // Of each ECEF component of each satellite's state; 0 when exactly known.
    double satPositionMeters = 0, satVelocityMetersPerSecond = 0;
};

// A further reference emitter at a known site and what it measured, at the
// scenario's instant with the scenario's satellites and stations.
struct ReferenceObservation {
    GeoPoint site{};
    double dtoSeconds = 0, dfoHertz = 0;  // arrival via satellite 2 minus via satellite 1
    double fUpHertz = 0, fDownHertz = 0;  // its carriers; 0: the scenario's reference carriers
};

// What a scenario calls itself; every result for it repeats it.
using ScenarioId = std::variant<std::string, std::int64_t>;

struct Scenario {
    std::optional<ScenarioId> id;
    std::string description;
    SatState sat1{}, sat2{};
    GeoPoint station1{}, station2{}, refSite{};
    Carriers carriers;
    std::optional<Measurements> measurements;  // absent in a file meant for simulate
    std::optional<SearchArea> searchArea;      // where lines and maps are traced, and the fix without a grid
    std::optional<FixGrid> grid;               // where and how finely the fix traces its lines
    std::optional<StandardDeviations> standardDeviations;
    std::optional<GeoPoint> emitter;  // the true position, when known (simulated data)
    // Satellites given by their orbit, with the instant of the measurement
    // and the Earth orientation their states sat1, sat2 were computed for.
    std::optional<SatelliteOrbit> sat1Orbit, sat2Orbit;
    std::optional<double> epochUtcSeconds;
    EarthOrientation earthOrientation{};
    // Beyond refSite: with any, the fix first calibrates the satellites over refSite and all of them.
    std::vector<ReferenceObservation> references;
    double assumedHeightMeters = 0;  // the emitter's, above the ellipsoid
    double heightSigmaMeters = 0;    // how far its true height may be from that; 0: exactly known
};

// The grid of a fix without a grid of its own; its area is the default for lines and maps.
inline constexpr FixGrid kStandardFixGrid = TWOSTAR_STANDARD_GRID;
inline constexpr SearchArea kFixArea = kStandardFixGrid.area;  // degrees

inline SearchArea searchAreaOf(const Scenario &scenario) {
    return scenario.searchArea.value_or(kFixArea);
}

// Which part of a scenario says where its fix searches.
enum class GridSource { grid, searchArea, standard };

struct SearchedGrid {
    FixGrid grid;
    GridSource source;
};

// The scenario's grid; else its searchArea with the standard grid's steps;
// else the standard grid.
inline SearchedGrid fixGridOf(const Scenario &scenario) {
    if (scenario.grid) return {*scenario.grid, GridSource::grid};
    if (scenario.searchArea)
        return {{*scenario.searchArea, kStandardFixGrid.tdoaStep, kStandardFixGrid.fdoaStep}, GridSource::searchArea};
    return {kStandardFixGrid, GridSource::standard};
}

}  // namespace twostar::cli
