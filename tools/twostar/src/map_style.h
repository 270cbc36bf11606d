// How the map looks: its colours, line widths, dash patterns and fonts.
// Widths, dash lengths and font sizes are in pixels (points in SVG and PDF).
#pragma once

#include <cstddef>
#include <iterator>

namespace twostar::cli {

struct Rgb {
    double r, g, b;  // 0..1
};

constexpr Rgb kPaper = {1, 1, 1};
constexpr Rgb kOcean = {0.86, 0.92, 0.97};
constexpr Rgb kLand = {0.96, 0.95, 0.91};
constexpr Rgb kShore = {0.55, 0.57, 0.55};
constexpr Rgb kBorder = {0.50, 0.50, 0.50};
constexpr Rgb kGrid = {0.45, 0.50, 0.58};
constexpr Rgb kInk = {0.12, 0.12, 0.14};
constexpr Rgb kTdoaColour = {0.84, 0.15, 0.16};
constexpr Rgb kFdoaColour = {0.12, 0.47, 0.71};
constexpr Rgb kStationColour = {1, 1, 1};
constexpr Rgb kReferenceColour = {0.17, 0.63, 0.17};
constexpr Rgb kPrimaryColour = {0.95, 0.75, 0.05};
constexpr Rgb kSecondaryColour = {0.58, 0.40, 0.74};
constexpr Rgb kEllipseColour = {0.90, 0.45, 0.0};
constexpr Rgb kInsetPaper = {1, 1, 1};
// The lines of each measurement of many, in turn.
constexpr Rgb kMeasurementPalette[] = {{0.84, 0.15, 0.16}, {0.12, 0.47, 0.71}, {0.17, 0.63, 0.17},
                                       {0.58, 0.40, 0.74}, {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76},
                                       {0.50, 0.50, 0.50}, {0.74, 0.74, 0.13}, {0.09, 0.75, 0.81}};
constexpr Rgb measurementColour(std::size_t i) { return kMeasurementPalette[i % std::size(kMeasurementPalette)]; }

constexpr double kGridAlpha = 0.6;
constexpr double kSpreadAlpha = 0.7;       // of a line one standard deviation off, and of the area's edge
constexpr double kEllipseFillAlpha = 0.3;
constexpr double kLeadAlpha = 0.6;         // of the line from a fix to its enlarged view
constexpr double kLegendPaperAlpha = 0.88;

constexpr double kMainLineWidth = 3, kSpreadLineWidth = 1.4;
constexpr double kShoreLineWidth = 0.7, kGridLineWidth = 0.6, kBorderLineWidth = 0.7;
constexpr double kMarkerOutlineWidth = 1.2, kEmitterCrossWidth = 2.2;
constexpr double kEllipseLineWidth = 1.8, kCepLineWidth = 1.3;
constexpr double kAreaEdgeWidth = 1.2;
constexpr double kInsetLineWidth = 2, kScaleBarWidth = 2;
constexpr double kFrameWidth = 1, kLeadWidth = 1, kLegendFrameWidth = 0.8;

struct Dash {
    double on, off;
};
constexpr Dash kGridDash = {3, 3};
constexpr Dash kSpreadDash = {6, 4};  // a line one standard deviation off
constexpr Dash kDottedDash = {2, 3};  // the CEP50 circle and the search area's edge

constexpr const char *kFontFamily = "sans-serif";
constexpr double kTitleFontSize = 17, kSummaryFontSize = 13;
constexpr double kAxisFontSize = 12, kLegendFontSize = 12.5;
constexpr double kInsetTitleFontSize = 11.5, kScaleFontSize = 11, kCreditFontSize = 9;

}  // namespace twostar::cli
