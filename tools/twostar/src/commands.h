// The subcommands, each taking its parsed options. They throw BadInput or
// IoFailure; main turns those into messages and exit codes. runFix returns
// its exit code: the fix can run and find no solution.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace twostar::cli {

struct DemoOptions {
    std::string outputFolder = ".";  // created with its parents when missing
    std::string coastlines;          // empty: the variable or the default
    std::string program = "twostar";  // as the user called it, for the command the demo suggests next
};

struct SimulateOptions {
    std::string input, output = "-";
    std::vector<double> emitter;  // lon, lat, height; empty: the file's emitter
    double timeBiasSeconds = 0, frequencyBiasHertz = 0;
    double dtoSigmaSeconds = 0, dfoSigmaHertz = 0;
    std::uint64_t seed = 1;
    int count = 1;
    double ephemerisErrorMeters = 0, ephemerisErrorMetersPerSecond = 0;
    std::string references;  // a JSON array of further reference sites; empty: none
};

struct FixOptions {
    std::string input, output = "-", format = "json";
    bool multi = false;  // input holds many scenarios of one emitter, combined into one position
    std::optional<double> confidence;  // of the reported ellipses; absent: 1 sigma
    std::optional<int> threads;        // of a batch; absent: the machine's
    double elevationMask = 0;          // degrees: a solution where a satellite stands lower is not visible
};

struct LinesOptions {
    std::string input, output = "-", format;
    std::optional<double> confidence;  // of a further ellipse in GeoJSON and KML
};

struct PlotOptions {
    std::string input, output, coastlines;
    std::string format;  // png, svg, pdf or html; empty: from the output's extension
    std::optional<double> width, height;  // of the page, pixels at 96 dpi or points; absent: as the map needs
    std::optional<double> dpi;            // of a PNG
    std::vector<double> extent;           // lon0, lon1, lat0, lat1; empty: one that holds everything
    std::string paper;                    // a4 or letter, for PDF; empty: the page the map needs
    bool multi = false;                   // input holds many scenarios of one emitter: the map of their combined fix
};

struct OrbitOptions {
    std::string input, output = "-", format = "json";
    std::string at, from, to;  // ISO 8601 UTC
    double stepSeconds = 60;
    double dut1Seconds = 0, xpArcseconds = 0, ypArcseconds = 0;
};

// CLI11 takes "nan", "inf" and 1e400 (as infinity) for numbers: throws
// BadInput naming the option unless value is finite and within low .. high.
void requireNumber(const std::string &option, double value, double low = -INFINITY, double high = INFINITY);

// Throws BadInput unless the --confidence given is a probability above 0 and below 1.
void requireConfidence(const std::optional<double> &confidence);

void runDemo(const DemoOptions &options);
void runSimulate(const SimulateOptions &options);
int runFix(const FixOptions &options);
void runLines(const LinesOptions &options);
void runPlot(const PlotOptions &options);
void runOrbit(const OrbitOptions &options);

}  // namespace twostar::cli
