/*
 * Prepares a pair of recordings and measures one carrier's time and frequency difference from
 * them. The channel, the alignment and the windows are worked out first and reach measurePair
 * together in a PairToMeasure; it fetches the overlapping samples as interleaved floats and passes
 * them to TwoStar_MEASURE. Alignment is by whole samples, and the fraction left over is carried
 * along as a residual that measurePair takes off the window and puts back on the results. Unusable
 * input throws BadInput before samples are read.
 */
#include "measure_recordings.h"

#include <algorithm>
#include <cmath>

#include "check/reach.h"
#include "failures.h"
#include "geodesy/constants.h"
#include "models/models.h"
#include "progress.h"
#include "scenario_json.h"

namespace twostar::cli {

namespace {

// As pairs of 4-byte floats, a block comes to 8 MiB.
constexpr std::int64_t kConversionBlock = 1 << 20;  // samples converted between progress updates
constexpr double kWindowWidening = 0.1;           // of the reachable span's width, at each end

std::string metaName(const Recording &r) { return recordingBaseText(r) + std::string(kMetaExtension); }

}  // namespace

// Relies on dataPath() ending in kDataExtension: that many characters are dropped without being
// compared.
std::string recordingBaseText(const Recording &r) {
    return r.dataPath().substr(0, r.dataPath().size() - kDataExtension.size());
}

// If several annotations carry the label, the first one counts.
Channel annotatedChannel(const SigmfMeta &meta, const std::string &label, const std::string &where) {
    const auto found = std::find_if(meta.annotations.begin(), meta.annotations.end(),
                                    [&](const SigmfAnnotation &a) { return a.label == label; });
    if (found == meta.annotations.end())
        throw BadInput(where + ": field \"annotations\": none labelled \"" + label +
                       "\" with core:freq_lower_edge and core:freq_upper_edge (or give --" + label +
                       "-channel OFFSET,BANDWIDTH)");
    if (!meta.centreHertz)
        throw BadInput(where + ": field \"captures\"[0].\"core:frequency\" is missing: the \"" + label +
                       "\" annotation's band is placed from it");
    // The edges are absolute frequencies and the channel is relative to the centre: edges at
    // 1000.1 and 1000.3 MHz about a centre of 1000 MHz give an offset of 0.2 MHz and a width of
    // 0.2 MHz. Edges in the wrong order give a negative width, which requireInBand refuses.
    return {(found->lowerHertz + found->upperHertz) / 2 - *meta.centreHertz, found->upperHertz - found->lowerHertz};
}

void requireInBand(const Channel &c, double sampleRateHertz, const std::string &where) {
    if (!(c.bandwidthHertz > 0)) throw BadInput(where + ": the channel's bandwidth must be positive");
    const double nyquist = sampleRateHertz / 2;
    // A channel may touch the band's edge: at 1 MHz, an offset of 400 kHz with a width of 200 kHz
    // reaches exactly 500 kHz and passes.
    if (std::abs(c.offsetHertz) + c.bandwidthHertz / 2 > nyquist)
        throw BadInput(where + ": the channel " + shortestText(c.offsetHertz) + " Hz +- " +
                       shortestText(c.bandwidthHertz / 2) + " Hz lies outside the recording's band (+-" +
                       shortestText(nyquist) + " Hz at core:sample_rate " + shortestText(sampleRateHertz) + ")");
}

Alignment alignRecordings(const Recording &via1, const Recording &via2) {
    const SigmfMeta &m1 = via1.meta(), &m2 = via2.meta();
    const std::string name1 = metaName(via1), name2 = metaName(via2);
    // Compared exactly, because from here on the first recording's rate stands for both.
    if (m1.sampleRateHertz != m2.sampleRateHertz)
        throw BadInput(name1 + " and " + name2 + ": field \"global\".\"core:sample_rate\" differs (" +
                       shortestText(m1.sampleRateHertz) + " and " + shortestText(m2.sampleRateHertz) +
                       " Hz): both recordings of a pair need the same");
    if (m1.start.has_value() != m2.start.has_value())
        throw BadInput((m1.start ? name2 : name1) + ": field \"captures\"[0].\"core:datetime\" is missing, which " +
                       (m1.start ? name1 : name2) + " gives: the pair cannot be aligned in time");
    const double rate = m1.sampleRateHertz;
    Alignment a;
    if (m1.start) {
        a.fromDatetime = true;
        const double later = secondsBetween(*m1.start, *m2.start);  // recording 2 starts this much after 1
        // The recording that starts earlier loses samples at its front. At 1 MHz, with recording 2
        // starting 10.3 us later, shift is 10, skip1 is 10, skip2 is 0 and the residual is 0.3 us.
        // If it starts 10.3 us earlier, shift is -10, skip2 is 10 and the residual is -0.3 us.
        const std::int64_t shift = std::llround(later * rate);
        a.skip1 = std::max<std::int64_t>(shift, 0);
        a.skip2 = std::max<std::int64_t>(-shift, 0);
        a.residualSeconds = later - static_cast<double>(shift) / rate;
    }
    // Negative when one recording ends before the other begins, so the test below catches a gap as
    // well as an empty overlap.
    a.samples = std::min(via1.samples() - a.skip1, via2.samples() - a.skip2);
    if (a.samples <= 0) {
        // Without start times nothing is skipped, so the wording "its start" appears only when a
        // recording has no samples.
        const auto span = [&](const Recording &r, const SigmfMeta &m) {
            return (m.start ? utcInstantText(*m.start) : std::string("its start")) + " for " +
                   shortestText(static_cast<double>(r.samples()) / rate) + " s";
        };
        throw BadInput(name1 + " and " + name2 + " do not overlap in time (field \"captures\"[0].\"core:datetime\"): " +
                       span(via1, m1) + " and " + span(via2, m2));
    }
    return a;
}

Windows reachableWindows(const Scenario &s, double fUpHertz, double fDownHertz) {
    const Geometry g = makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite);
    const Carriers &c = s.carriers;
    // The spans are of differences from the reference's; its own values bring them back.
    const Span time = timeDifferenceSpan(g);
    const Span frequency = frequencyDifferenceSpan(g, fUpHertz, fDownHertz, c.fUpRefHertz, c.fDownRefHertz);
    // The reference's own path difference divided by the speed of light gives seconds, and its
    // Doppler difference gives hertz, the units of the spans they are added to.
    const double refTime = pathDifference(g.refSite, g) / kSpeedOfLight;
    const double refFrequency = dopplerDifference(g.refSite, g, c.fUpRefHertz, c.fDownRefHertz);
    // The margin comes from the span alone; by only shifts it. A span of 0 .. 10 ms with by = 2 ms
    // has a margin of 1 ms and becomes 1 .. 13 ms.
    const auto widened = [](Span span, double by) {
        const double margin = kWindowWidening * (span.high - span.low);
        return Interval{span.low + by - margin, span.high + by + margin};
    };
    return {widened(time, refTime), widened(frequency, refFrequency)};
}

namespace {

// The floats of samples from first on: the mapping itself, read in from disk, or buffer filled from it.
const float *floatsOf(const Recording &r, std::int64_t first, std::int64_t samples, std::vector<float> &buffer,
                      Progress &progress, std::int64_t &done) {
    // Null when the samples cannot be used in place; they are then converted into buffer, which
    // must live as long as the returned pointer is used.
    const float *mapped = r.floats();
    if (!mapped) buffer.resize(2 * static_cast<std::size_t>(samples));
    for (std::int64_t at = 0; at < samples; at += kConversionBlock) {
        // The last block is shorter unless samples is a multiple of the block size.
        const std::int64_t count = std::min(kConversionBlock, samples - at);
        if (mapped) r.load(first + at, count);
        else r.read(first + at, count, buffer.data() + 2 * at);
        // Runs on from one recording to the next, so progress counts towards the total of both.
        done += count;
        progress.update(static_cast<std::size_t>(done));
    }
    // A sample is two floats, hence the factor 2. The mapping starts at the recording's first
    // sample and needs the offset; buffer holds just the samples asked for and does not.
    return mapped ? mapped + 2 * first : buffer.data();
}

}  // namespace

CarrierMeasurement measurePair(const PairToMeasure &p, bool withSurface, const std::string &label) {
    const double rate = p.via1->meta().sampleRateHertz;
    std::int64_t samples = p.alignment.samples;
    if (p.integrationSeconds) {
        // Shortens the end of the overlap only, the skips staying as they are: 0.5 s at 1 MHz
        // integrates its first 500000 samples.
        const std::int64_t asked = std::llround(*p.integrationSeconds * rate);
        if (asked < 16 || asked > samples)
            throw BadInput("--integration-seconds " + shortestText(*p.integrationSeconds) + " must lie between 16 samples and the " +
                           shortestText(static_cast<double>(samples) / rate) + " s the " + label + "'s recordings overlap");
        samples = asked;
    }
    // Tested after the shortening, so that --integration-seconds can bring a long overlap under
    // the limit.
    if (samples > TWOSTAR_MEASURE_MAX_SAMPLES)
        throw BadInput(label + ": " + std::to_string(samples) + " samples overlap, more than one measurement takes (" +
                       std::to_string(TWOSTAR_MEASURE_MAX_SAMPLES) + "): give --integration-seconds");

    Progress progress(static_cast<std::size_t>(2 * samples), "samples read");
    // x1 and x2 may point into these, so they have to stay in place until the last TwoStar_MEASURE
    // call.
    std::vector<float> buffer1, buffer2;
    std::int64_t done = 0;
    const float *x1 = floatsOf(*p.via1, p.alignment.skip1, samples, buffer1, progress, done);
    const float *x2 = floatsOf(*p.via2, p.alignment.skip2, samples, buffer2, progress, done);
    progress.finish(static_cast<std::size_t>(done));
    if (progressShown()) progress.print("twostar measure: the " + label + "'s " + std::to_string(samples) + " samples");

    // The library measures the samples as if taken together: the residual comes off its window and back on its result.
    const double residual = p.alignment.residualSeconds;
    // With a residual of 0.3 us, a window of 100 .. 200 us is searched as 99.7 .. 199.7 us, and a
    // peak at 150 us is reported as 150.3 us. The frequency window needs no such shift.
    const MeasureSettings settings{rate,
                                   p.channel.offsetHertz,
                                   p.channel.bandwidthHertz,
                                   p.windows.dtoSeconds.low - residual,
                                   p.windows.dtoSeconds.high - residual,
                                   p.windows.dfoHertz.low,
                                   p.windows.dfoHertz.high,
                                   0,
                                   0};
    CarrierMeasurement m{};
    m.samples = samples;
    MeasureSurface counts{};
    // When a surface is wanted, this call passes one without storage to learn its size, and a
    // second call below fills it.
    TwoStar_MEASURE(x1, x2, samples, &settings, &m.result, withSurface ? &counts : nullptr);
    // If this fails, m.surface stays empty although a surface was asked for, so callers have to
    // test it.
    if (withSurface && m.result.status != TWOSTAR_MEASURE_INVALID_INPUT && counts.lags > 0 && counts.bins > 0) {
        Surface s;
        // Cast before multiplying, so that the product is not formed in int.
        s.values.resize(static_cast<std::size_t>(counts.lags) * counts.bins);
        MeasureSurface filled{s.values.data(), counts.lags, counts.bins, 0, 0, 0, 0};
        TwoStar_MEASURE(x1, x2, samples, &settings, &m.result, &filled);
        s.lags = filled.lags;
        s.bins = filled.bins;
        // Only the start of the time axis moves by the residual; its step and the frequency axis
        // are unaffected.
        s.dtoFirstSeconds = filled.dtoFirstSeconds + residual;
        s.dtoStepSeconds = filled.dtoStepSeconds;
        s.dfoFirstHertz = filled.dfoFirstHertz;
        s.dfoStepHertz = filled.dfoStepHertz;
        m.surface = std::move(s);
    }
    // Has to follow the second call, which writes m.result anew and would lose the correction.
    m.result.dtoSeconds += residual;
    return m;
}

// The default covers TWOSTAR_MEASURE_INVALID_INPUT and any status not listed. The texts are
// literals, so the pointer stays valid and is not to be freed.
const char *measureStatusText(int status) {
    switch (status) {
        case TWOSTAR_MEASURE_FOUND: return "found";
        case TWOSTAR_MEASURE_NO_PEAK: return "no peak above the detection threshold";
        case TWOSTAR_MEASURE_ON_EDGE: return "the peak lies on the window's edge";
        case TWOSTAR_MEASURE_AMBIGUOUS: return "ambiguous: a second peak nearly as high";
        default: return "invalid input";
    }
}

}  // namespace twostar::cli
