// Where the combined fix starts its solves: the solutions of single fixes
// that can be seen, the crowded ones first, each dropped once a minimum
// found explains it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "multi/weighting.h"
#include "twostar.h"

namespace twostar {

// Measurements fixed alone, at most: with more distinct measurements, this
// many spread evenly over the input. Every minimum that most measurements
// fit lies at a solution of nearly all of them, so the sample finds it.
inline constexpr std::size_t kMaxSingleFixes = 256;
inline constexpr double kSameStart = 5;           // metres: starting points closer than this are one
inline constexpr double kNeighbourhood = 100e3;   // metres: candidates this close count as crowding each other
// A measurement agrees with a position where the square sum of its
// normalised residuals there is at most this: a chi-square of 2 degrees of
// freedom, which exceeds it with probability e^-12.5 (4e-6).
inline constexpr double kAgreement = 25;

// The input with bitwise copies of a record taken as one measurement.
struct DistinctMeasurements {
    std::vector<std::size_t> first;  // the input index of each distinct record's first occurrence
    std::vector<double> copies;      // how many times the input holds each
    std::vector<std::size_t> of;     // for each input record, the index of its distinct record
};

DistinctMeasurements distinctMeasurements(std::span<const Measurement> measurements);

// The straight distance between two points, metres.
double metresBetween(const GeoPoint &a, const GeoPoint &b);

struct Candidate {
    GeoPoint point;           // on the surface
    std::size_t measurement;  // the index, among those fixed alone, of the measurement that gave it
};

struct SingleFixes {
    std::vector<std::size_t> fixed;    // the distinct measurements fixed alone, in input order
    std::vector<Candidate> candidates;  // grouped by measurement
};

// Every distinct measurement up to kMaxSingleFixes of them, else that many
// spread evenly, fixed alone; their solutions with a point that can be seen
// (FOUND or NOT_CONVERGED), in TwoStar_FIXS's order.
SingleFixes singleFixes(std::span<const Measurement> measurements, const DistinctMeasurements &distinct,
                        const FixSettings &settings);

// The order to start solves from: the most crowded candidates first (by the
// copies of the measurements fixed alone whose candidates lie within
// kNeighbourhood), input order among equals.
std::vector<std::size_t> crowdedFirst(std::span<const Candidate> candidates,
                                      std::span<const WeightedMeasurement> fixed);

// Marks as explained every candidate within kSameStart of start.
void markSameStart(std::span<const Candidate> candidates, const GeoPoint &start, std::vector<bool> &explained);

// Marks as explained, for every measurement fixed alone that agrees with
// position, its candidate nearest to position: its own solution there, from
// which a solve would only lead back.
void markAgreeing(std::span<const Candidate> candidates, std::span<const WeightedMeasurement> fixed,
                  const GeoPoint &position, std::vector<bool> &explained);

}  // namespace twostar
