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
    bool iq = false;  // from simulated recordings, measured, to the fix
};

// Recordings simulate writes instead of a scenario: one pair holding both
// carriers, or a pair for each.
struct IqOptions {
    std::string base;  // empty: no recordings
    double sampleRateHertz = 1e6;
    std::int64_t samples = 1 << 18;
    double targetOffsetHertz = -150e3, referenceOffsetHertz = 150e3;  // from each recording's centre
    double targetSymbolRateHertz = 50e3, referenceSymbolRateHertz = 50e3;
    double targetCn0DbHz = 60, referenceCn0DbHz = 60;
    int pairs = 1;
    std::string datatype = "cf32_le";
    double secondStartSeconds = 0;  // how much later recording 2 starts than recording 1
    std::string start = "2027-01-02T12:00:00Z";  // recording 1's first sample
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
    IqOptions iq;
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

struct MeasureOptions {
    std::string scenario;                 // the geometry
    std::vector<std::string> recordings;  // the target's via 1 and via 2; then the reference's, when apart
    std::vector<double> targetChannel, referenceChannel;  // offset, bandwidth (Hz); empty: the annotations
    std::vector<double> targetDtoWindow, targetDfoWindow;  // low, high; empty: what the Earth can give
    std::vector<double> referenceDtoWindow, referenceDfoWindow;
    std::optional<double> integrationSeconds;  // absent: all the recordings share
    std::string output = "-";
    std::string surfaces;  // base of the surface files; empty: none
};

struct PlotOptions {
    std::string input, output, coastlines;
    bool surface = false;  // input is a surface file of measure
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
// Returns its exit code: a carrier's peak may not be found.
int runMeasure(const MeasureOptions &options);
void runOrbit(const OrbitOptions &options);

}  // namespace twostar::cli
