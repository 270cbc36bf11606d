// One carrier's time and frequency difference measured from a pair of
// recordings: the channel, the recordings aligned in time, the window
// searched, and the library's measurement (TwoStar_MEASURE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording.h"
#include "scenario.h"
#include "twostar.h"

namespace twostar::cli {

// A carrier's band inside a recording, hertz.
struct Channel {
    double offsetHertz;  // from the recording's centre
    double bandwidthHertz;
};

// The recording's path without .sigmf-data, for messages.
std::string recordingBaseText(const Recording &recording);

// The band an annotation with this label gives (core:freq_lower_edge ..
// core:freq_upper_edge about the capture's core:frequency). Throws BadInput
// naming the file and the field when there is none.
Channel annotatedChannel(const SigmfMeta &meta, const std::string &label, const std::string &where);

// Throws BadInput naming where when the channel reaches past +-rate/2.
void requireInBand(const Channel &channel, double sampleRateHertz, const std::string &where);

// Where the two recordings of a pair overlap, from their core:datetime.
struct Alignment {
    std::int64_t skip1 = 0, skip2 = 0;  // samples left out at the start of each
    std::int64_t samples = 0;           // common to both after them
    // Recording 2's sample skip2 was taken this much after recording 1's
    // skip1 (less than half a sample): it adds to the measured time difference.
    double residualSeconds = 0;
    bool fromDatetime = false;  // false: neither says when it starts, both taken to start together
};

// Throws BadInput naming both files for different sample rates, one
// recording with a core:datetime and the other without, or no overlap.
Alignment alignRecordings(const Recording &via1, const Recording &via2);

struct Interval {
    double low, high;
};

struct Windows {
    Interval dtoSeconds, dfoHertz;
};

// The time and frequency differences any point of the Earth's surface can
// give for this carrier (check/reach.h), each widened by a tenth of its width
// at both ends for the stations' clock and oscillator errors.
Windows reachableWindows(const Scenario &geometry, double fUpHertz, double fDownHertz);

struct PairToMeasure {
    const Recording *via1, *via2;
    Alignment alignment;
    Channel channel;
    Windows windows;
    std::optional<double> integrationSeconds;  // from the start of the overlap; absent: all of it
};

// The coarse surface of a measurement, for plots.
struct Surface {
    int lags = 0, bins = 0;
    double dtoFirstSeconds = 0, dtoStepSeconds = 0, dfoFirstHertz = 0, dfoStepHertz = 0;
    std::vector<float> values;  // bin * lags + lag
};

struct CarrierMeasurement {
    MeasureResult result;  // its time difference corrected for the alignment's residual
    std::int64_t samples;  // integrated
    std::optional<Surface> surface;
};

// Measures one carrier. The samples are read block by block, with progress
// on a terminal: cf32_le ones measured in the mapping itself, the others
// converted into one buffer per recording. The surface is filled when asked for.
CarrierMeasurement measurePair(const PairToMeasure &pair, bool withSurface, const std::string &label);

// "found", "no peak above the detection threshold", ...
const char *measureStatusText(int status);

}  // namespace twostar::cli
