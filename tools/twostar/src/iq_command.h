// The recordings simulate --iq writes, and their names.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "iq_simulate.h"
#include "scenario.h"
#include "simulate.h"

namespace twostar::cli {

// A pair of recordings, via satellite 1 and via satellite 2.
struct RecordingPair {
    std::string via1, via2;  // bases, without .sigmf-meta
};

// base-1, base-2 for one pair; base-target-1 ... base-reference-2 for two.
RecordingPair targetRecordings(const std::string &base, int pairs);
RecordingPair referenceRecordings(const std::string &base, int pairs);
std::string truthPath(const std::string &base);

// Writes the recordings and, beside them, the scenario with the true
// measurements and emitter. Returns that scenario.
Scenario writeIqRecordings(const Scenario &geometry, const SimulationSettings &settings, const IqOptions &options);

}  // namespace twostar::cli
