/*
 * Simulates what two stations record of a target and a reference carrier and writes the recordings
 * with a file of the true scenario. The options are checked first, since later steps rely on them.
 * Each carrier gets its paths via both satellites and a seed for its symbols; each recording then
 * combines its carriers with noise from a seed of its own. The truth holds the differences of the
 * same paths, so it matches the signals written.
 */
#include "iq_command.h"

#include "failures.h"
#include "output_file.h"
#include "recording.h"
#include "scenario_json.h"

namespace twostar::cli {

namespace {

constexpr std::uint64_t kTargetSymbols = 1, kReferenceSymbols = 2;  // mixed into the seed

void checkIqOptions(const IqOptions &o) {
    // Checked first, because the limits on symbol rates and offsets below are derived from it.
    requireNumber("--sample-rate", o.sampleRateHertz, 1);
    if (o.samples < 1024) throw BadInput("--samples must be at least 1024");
    if (o.pairs != 1 && o.pairs != 2) throw BadInput("--pairs must be 1 or 2");
    for (const auto &[name, rate] : {std::pair{"--symbol-rate", o.targetSymbolRateHertz},
                                     std::pair{"--reference-symbol-rate", o.referenceSymbolRateHertz}})
        requireNumber(name, rate, 1, o.sampleRateHertz / (1 + kRolloff));
    requireNumber("--cn0", o.targetCn0DbHz, -50, 150);
    requireNumber("--reference-cn0", o.referenceCn0DbHz, -50, 150);
    requireNumber("--second-start-seconds", o.secondStartSeconds, 0);
    const double nyquist = o.sampleRateHertz / 2;
    const auto inBand = [&](const char *option, double offset, double symbolRate) {
        requireNumber(option, offset, -nyquist, nyquist);
        // The offset alone being in range is not enough; the carrier's edges must be too. At 1 MHz
        // sampling the limits are +-500 kHz, so a carrier occupying 200 kHz may be offset by at
        // most 400 kHz.
        if (std::abs(offset) + symbolRate * (1 + kRolloff) / 2 > nyquist)
            throw BadInput(std::string(option) + " " + shortestText(offset) + " puts the carrier's band past the edge of the recording (+-" +
                           shortestText(nyquist) + " Hz)");
    };
    inBand("--target-offset", o.targetOffsetHertz, o.targetSymbolRateHertz);
    inBand("--reference-offset", o.referenceOffsetHertz, o.referenceSymbolRateHertz);
    // writeStation dereferences the results of this lookup and of the time below without testing
    // them again.
    if (!sampleTypeNamed(o.datatype)) throw BadInput("--datatype must be cf32_le, cf64_le, ci16_le or ci8, not " + o.datatype);
    if (!parseUtcInstant(o.start)) throw BadInput("--start must be a UTC time like 2027-01-02T12:00:00Z, not " + o.start);
}

// The edges are absolute frequencies: a centre of 1000000 Hz, an offset of 20000 and a bandwidth
// of 50000 give 995000 to 1045000.
SigmfAnnotation annotationOf(const char *label, double centre, const IqCarrier &c) {
    const double half = occupiedBandwidthHertz(c) / 2;
    return {label, centre + c.offsetHertz - half, centre + c.offsetHertz + half};
}

// A carrier with its paths via both satellites; writeStation picks the one for its station.
struct CarrierPlan {
    IqCarrier carrier;
    CarrierPaths paths;
    std::uint64_t symbolSeed;
};

// One station's recording of the carriers, written.
void writeStation(const std::string &base, int station, const std::vector<CarrierPlan> &plans, double centreHertz,
                  const std::vector<SigmfAnnotation> &annotations, const IqOptions &o, std::uint64_t noiseSeed) {
    std::vector<ReceivedCarrier> carriers;
    // Both stations use the same symbol seed, so they receive the same symbols and differ by path
    // and noise.
    for (const CarrierPlan &p : plans)
        carriers.push_back({p.carrier, station == 1 ? p.paths.via1 : p.paths.via2, p.symbolSeed});
    const double startSeconds = station == 1 ? 0 : o.secondStartSeconds;
    SigmfMeta meta;
    meta.datatype = *sampleTypeNamed(o.datatype);
    meta.sampleRateHertz = o.sampleRateHertz;
    meta.centreHertz = centreHertz;
    UtcInstant start = *parseUtcInstant(o.start);
    // Splits the offset into whole seconds and a fraction and carries once: a start at 0.75 s with
    // an offset of 2.5 s gives fraction 1.25, hence 3 more seconds and 0.25. The seconds must be
    // updated before the fraction is reduced, as they read the carry from it.
    start.fraction += startSeconds - std::floor(startSeconds);
    start.seconds += static_cast<std::int64_t>(std::floor(startSeconds)) + (start.fraction >= 1);
    start.fraction -= start.fraction >= 1;
    meta.start = start;
    meta.annotations = annotations;
    meta.description = "twostar simulate --iq: received via satellite " + std::to_string(station);
    // The samples begin at the same startSeconds as the metadata's start time, so signal and time
    // stamp agree.
    writeRecording(base, meta, receivedSamples(carriers, o.sampleRateHertz, o.samples, startSeconds, noiseSeed),
                   writeScale(meta.datatype));
}

}  // namespace

RecordingPair targetRecordings(const std::string &base, int pairs) {
    return pairs == 1 ? RecordingPair{base + "-1", base + "-2"} : RecordingPair{base + "-target-1", base + "-target-2"};
}

RecordingPair referenceRecordings(const std::string &base, int pairs) {
    // With one pair both carriers share the recordings, so the names are the target's.
    return pairs == 1 ? targetRecordings(base, 1) : RecordingPair{base + "-reference-1", base + "-reference-2"};
}

std::string truthPath(const std::string &base) { return base + ".truth.json"; }

Scenario writeIqRecordings(const Scenario &geometry, const SimulationSettings &settings, const IqOptions &o) {
    checkIqOptions(o);
    const Carriers &f = geometry.carriers;
    const IqCarrier target{o.targetOffsetHertz, o.targetSymbolRateHertz, o.targetCn0DbHz};
    const IqCarrier reference{o.referenceOffsetHertz, o.referenceSymbolRateHertz, o.referenceCn0DbHz};
    const CarrierPlan targetPlan{target,
                                 carrierPaths(geometry, geoToEcef(settings.emitter), f.fUpTargetHertz,
                                              f.fDownTargetHertz, settings.timeBiasSeconds, settings.frequencyBiasHertz),
                                 settings.seed * 4 + kTargetSymbols};
    const CarrierPlan referencePlan{reference,
                                    carrierPaths(geometry, geoToEcef(geometry.refSite), f.fUpRefHertz, f.fDownRefHertz,
                                                 settings.timeBiasSeconds, settings.frequencyBiasHertz),
                                    settings.seed * 4 + kReferenceSymbols};
    // Chosen so that the target, at its offset from the centre, lies on its downlink frequency.
    const double targetCentre = f.fDownTargetHertz - target.offsetHertz;
    // Raised before each recording, so no two in a run share their noise: seed 3 gives 25 and 26
    // for one pair, up to 28 for two.
    std::uint64_t noiseSeed = settings.seed * 8;
    if (o.pairs == 1) {
        const std::vector<SigmfAnnotation> annotations = {annotationOf("target", targetCentre, target),
                                                          annotationOf("reference", targetCentre, reference)};
        const RecordingPair pair = targetRecordings(o.base, 1);
        writeStation(pair.via1, 1, {targetPlan, referencePlan}, targetCentre, annotations, o, ++noiseSeed);
        writeStation(pair.via2, 2, {targetPlan, referencePlan}, targetCentre, annotations, o, ++noiseSeed);
    } else {
        const RecordingPair t = targetRecordings(o.base, 2), r = referenceRecordings(o.base, 2);
        const double referenceCentre = f.fDownRefHertz - reference.offsetHertz;
        const std::vector<SigmfAnnotation> targetBand = {annotationOf("target", targetCentre, target)};
        const std::vector<SigmfAnnotation> referenceBand = {annotationOf("reference", referenceCentre, reference)};
        writeStation(t.via1, 1, {targetPlan}, targetCentre, targetBand, o, ++noiseSeed);
        writeStation(t.via2, 2, {targetPlan}, targetCentre, targetBand, o, ++noiseSeed);
        writeStation(r.via1, 1, {referencePlan}, referenceCentre, referenceBand, o, ++noiseSeed);
        writeStation(r.via2, 2, {referencePlan}, referenceCentre, referenceBand, o, ++noiseSeed);
    }

    Scenario truth = geometry;
    truth.emitter = settings.emitter;
    const auto difference = [](const CarrierPaths &p) {
        // Satellite 2 minus satellite 1; swapping the order would flip the sign of all four
        // measurements.
        return std::pair{p.via2.delaySeconds - p.via1.delaySeconds, p.via2.shiftHertz - p.via1.shiftHertz};
    };
    const auto [dtoTarget, dfoTarget] = difference(targetPlan.paths);
    const auto [dtoRef, dfoRef] = difference(referencePlan.paths);
    // Target and reference paths were given the same time and frequency biases.
    truth.measurements = Measurements{dtoTarget, dfoTarget, dtoRef, dfoRef};
    // Written last, after all recordings.
    writeOutput(truthPath(o.base), toJson(truth).dump(2) + "\n");
    return truth;
}

}  // namespace twostar::cli
