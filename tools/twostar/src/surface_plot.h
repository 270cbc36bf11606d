// A measurement's cross-ambiguity surface: written to and read from a small
// JSON file, and drawn as a heat map with its peak marked (cairo).
#pragma once

#include <string>

#include "json_fields.h"
#include "map_plot.h"
#include "measure_recordings.h"

namespace twostar::cli {

// The most cells a surface file keeps along each axis; larger surfaces are
// reduced by keeping the highest value of each block of cells.
inline constexpr int kMostFileLags = 480, kMostFileBins = 320;

struct SurfacePlot {
    std::string label;  // "target", "reference"
    Surface surface;
    double peakDtoSeconds = 0, peakDfoHertz = 0, peakCoherence = 0;
};

// The surface with at most lags x bins cells, each the highest of those it covers.
Surface reducedSurface(const Surface &surface, int lags, int bins);

Json toJson(const SurfacePlot &plot);
// Throws BadInput naming where and the field at fault.
SurfacePlot surfacePlotOf(const Json &document, const std::string &where);

// The encoded image: time difference across in microseconds, frequency
// difference up in hertz. Throws IoFailure if cairo fails.
std::string drawSurface(const SurfacePlot &plot, ImageFormat format);

}  // namespace twostar::cli
