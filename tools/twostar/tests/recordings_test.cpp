// Unit tests of the recordings' side of the tool: SigMF metadata and data,
// pairs aligned in time, and the simulated signal's paths.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "failures.h"
#include "geodesy/constants.h"
#include "iq_simulate.h"
#include "measure_recordings.h"
#include "models/models.h"
#include "recording.h"
#include "sigmf.h"
#include "surface_plot.h"

namespace twostar::cli {
namespace {

// A folder of its own for each test, removed afterwards.
class RecordingFolder : public ::testing::Test {
protected:
    // The process id and the test's name go into the folder's name, so that tests run in parallel
    // by several processes do not share files.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("twostar-recordings-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // A recording is named by its path without an extension; the metadata and the data file add
    // .sigmf-meta and .sigmf-data to it.
    std::string base(const std::string &name) const { return (folder_ / name).string(); }
    std::filesystem::path folder_;
};

// Without a start the metadata carries no start time, which the undated recording further down
// relies on. The centre is 1 GHz throughout, so channel edges in the tests are written around 1e9.
SigmfMeta metaOf(SampleType type, double rate, const char *start = nullptr) {
    SigmfMeta m;
    m.datatype = type;
    m.sampleRateHertz = rate;
    m.centreHertz = 1e9;
    if (start) m.start = parseUtcInstant(start);
    return m;
}

// The message of the BadInput that f throws; empty when it throws none.
template <class F>
std::string badInputOf(F f) {
    // Any other exception passes through and fails the test. The empty string for no exception
    // fails it too, because the callers search the message for text that is not empty.
    try {
        f();
    } catch (const BadInput &e) {
        return e.what();
    }
    return "";
}

TEST(Sigmf, InstantsReadAndWrittenInUtc) {
    struct Case {
        const char *text;
        std::int64_t seconds;
        double fraction;
    };
    // The seconds are rounded down and the fraction counts up from them, also before 1970: half a
    // second before the epoch is -1 and 0.5, not 0 and -0.5.
    const Case cases[] = {{"1970-01-01T00:00:00Z", 0, 0},
                          {"2000-02-29T12:00:00Z", 951825600, 0},  // a leap day of a century year
                          {"2027-01-02T20:00:00.25Z", 1798920000, 0.25},
                          {"1969-12-31T23:59:59.5Z", -1, 0.5}};
    for (const Case &c : cases) {
        const std::optional<UtcInstant> t = parseUtcInstant(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->seconds, c.seconds) << c.text;
        EXPECT_DOUBLE_EQ(t->fraction, c.fraction) << c.text;
        EXPECT_EQ(utcInstantText(*t), c.text);
    }
    // Each of these breaks one rule: the T between date and time, the closing Z, the month's
    // range, digits after the point, nothing but digits there, and the hour's range.
    for (const char *bad : {"2027-01-02 20:00:00Z", "2027-01-02T20:00:00", "2027-13-02T20:00:00Z",
                            "2027-01-02T20:00:00.Z", "2027-01-02T20:00:00.2xZ", "2027-01-02T24:00:00Z"})
        EXPECT_FALSE(parseUtcInstant(bad)) << bad;
    // The result is the second instant minus the first, here across midnight: a quarter of a
    // second on either side makes 0.5.
    EXPECT_DOUBLE_EQ(secondsBetween(*parseUtcInstant("2027-01-02T23:59:59.75Z"),
                                    *parseUtcInstant("2027-01-03T00:00:00.25Z")),
                     0.5);
}

TEST(Sigmf, MetadataReadsBackAsWritten) {
    SigmfMeta m = metaOf(SampleType::ci16_le, 2.5e6, "2027-01-02T12:00:00.125Z");
    m.annotations = {{"target", 1e9 - 2e5, 1e9 - 1e5}, {"reference", 1e9 + 1e5, 1e9 + 3e5}};
    // Written and parsed without a file in between; "written" is merely the name that messages
    // would give the source.
    const SigmfMeta again = parseSigmfMeta(sigmfMetaText(m), "written");
    EXPECT_EQ(again.datatype, SampleType::ci16_le);
    EXPECT_EQ(again.sampleRateHertz, 2.5e6);
    EXPECT_EQ(again.centreHertz, 1e9);
    EXPECT_EQ(again.start->seconds, m.start->seconds);
    EXPECT_DOUBLE_EQ(again.start->fraction, 0.125);
    ASSERT_EQ(again.annotations.size(), 2u);
    // A channel is kept as its middle and width relative to the centre: edges at 1e9 + 1e5 and 1e9
    // + 3e5 have their middle 2e5 above the centre and lie 2e5 apart.
    const Channel reference = annotatedChannel(again, "reference", "written");
    EXPECT_DOUBLE_EQ(reference.offsetHertz, 2e5);
    EXPECT_DOUBLE_EQ(reference.bandwidthHertz, 2e5);
}

TEST(Sigmf, BadMetadataNamesTheField) {
    struct Case {
        const char *text, *expected;
    };
    // Each text is in order up to the one thing its message has to name, so an earlier complaint
    // cannot stand in for the expected one.
    const Case cases[] = {
        {"[1]", "must hold a JSON object"},
        {"{}", "field \"global\" is missing"},
        {R"({"global": {"core:sample_rate": 1e6}})", "\"core:datatype\" is missing"},
        {R"({"global": {"core:datatype": "cu4", "core:sample_rate": 1e6}})", "unknown datatype \"cu4\" (known: cf32_le"},
        {R"({"global": {"core:datatype": "ci8"}})", "\"core:sample_rate\" is missing"},
        {R"({"global": {"core:datatype": "ci8", "core:sample_rate": -5}})", "\"core:sample_rate\" must be positive"},
        {R"({"global": {"core:datatype": "ci8", "core:sample_rate": 1}, "captures": [{"core:datetime": "noon"}]})",
         "\"captures\"[0].\"core:datetime\" must be a UTC time"},
        {R"({"global": {"core:datatype": "ci8", "core:sample_rate": 1},
             "annotations": [{"core:freq_lower_edge": 5, "core:freq_upper_edge": 4}]})",
         "\"annotations\"[0]: \"core:freq_lower_edge\" must lie below"},
    };
    for (const Case &c : cases) {
        const std::string message = badInputOf([&] { parseSigmfMeta(c.text, "rec.sigmf-meta"); });
        // The message must name both the source it was given and the field, since a user may have
        // passed several recordings.
        EXPECT_NE(message.find("rec.sigmf-meta"), std::string::npos) << c.text << " -> " << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.text << " -> " << message;
    }
}

// The six floats are three complex samples, real and imaginary parts in turn. The scale multiplies
// them before they are stored: with 4, 0.5 becomes 2 and -1.25 becomes -5, while 1e6 is clipped to
// 32767 in 16 bits.
TEST_F(RecordingFolder, EveryDatatypeReadsBackItsSamples) {
    // Integers of every sign and the clipping at the ends of their range.
    const std::vector<float> samples = {0.5f, -1.25f, 3.0f, -100.0f, 1e6f, -1e6f};
    struct Case {
        SampleType type;
        double scale;
        std::vector<float> expected;
    };
    const Case cases[] = {{SampleType::cf32_le, 1, samples},
                          {SampleType::cf64_le, 2, {1, -2.5, 6, -200, 2e6, -2e6}},
                          {SampleType::ci16_le, 4, {2, -5, 12, -400, 32767, -32768}},
                          {SampleType::ci8, 1, {0, -1, 3, -100, 127, -128}}};
    for (const Case &c : cases) {
        const std::string name = base(sampleTypeName(c.type));
        writeRecording(name, metaOf(c.type, 1e3), samples, c.scale);
        // The recording is opened through the name of its metadata file, which recordingBase must
        // reduce to the common base.
        const Recording r(recordingBase(name + ".sigmf-meta"));
        ASSERT_EQ(r.samples(), 3) << sampleTypeName(c.type);
        EXPECT_EQ(std::filesystem::file_size(r.dataPath()), 3 * sampleBytes(c.type));
        std::vector<float> read(6);
        r.read(0, 3, read.data());
        EXPECT_EQ(read, c.expected) << sampleTypeName(c.type);
        // Direct access to the samples as floats is expected just where the file already holds
        // 32-bit floats; the other types have to go through read().
        EXPECT_EQ(r.floats() != nullptr, c.type == SampleType::cf32_le);
    }
}

TEST_F(RecordingFolder, MissingAndTruncatedDataAreNamed) {
    writeRecording(base("whole"), metaOf(SampleType::ci16_le, 1e3), {1, 2, 3, 4}, 1);
    // Copying the metadata alone gives a description that is valid in itself, so the complaint can
    // come from the data file and from nothing else.
    std::filesystem::copy_file(base("whole") + ".sigmf-meta", base("alone") + ".sigmf-meta");
    const std::string missing = badInputOf([&] { Recording r(base("alone")); });
    EXPECT_NE(missing.find(base("alone") + ".sigmf-data: the data file"), std::string::npos) << missing;
    EXPECT_NE(missing.find("is missing"), std::string::npos) << missing;

    std::filesystem::copy_file(base("whole") + ".sigmf-meta", base("cut") + ".sigmf-meta");
    // A ci16_le sample takes 4 bytes, so 7 bytes are one sample and three bytes of another.
    std::ofstream(base("cut") + ".sigmf-data", std::ios::binary) << "abcdefg";  // 7 bytes of 4-byte samples
    const std::string truncated = badInputOf([&] { Recording r(base("cut")); });
    EXPECT_NE(truncated.find(base("cut") + ".sigmf-data: truncated"), std::string::npos) << truncated;
}

TEST_F(RecordingFolder, PairsAlignFromTheirStartTimes) {
    const double rate = 1e3;
    const std::vector<float> samples(2 * 100, 1.0f);
    struct Case {
        const char *start1, *start2;
        std::int64_t skip1, skip2, overlap;
        double residualSeconds;
    };
    // The recording that starts earlier skips the whole samples before the other's start, and the
    // rest stays as the residual. For 10.2 samples at 1000 Hz recording 1 skips 10, 90 of 100
    // samples overlap and 0.0002 s remain. The residual is negative when recording 1 is the one
    // that still starts later.
    const Case cases[] = {
        {"2027-01-02T12:00:00Z", "2027-01-02T12:00:00Z", 0, 0, 100, 0},
        {"2027-01-02T12:00:00Z", "2027-01-02T12:00:00.0102Z", 10, 0, 90, 0.0002},    // 2 starts 10.2 samples later
        {"2027-01-02T12:00:00.0304Z", "2027-01-02T12:00:00Z", 0, 30, 70, -0.0004},    // 1 starts 30.4 samples later
        {"2027-01-02T11:59:59.9996Z", "2027-01-02T12:00:00Z", 0, 0, 100, 0.0004},    // across a whole second
    };
    for (const Case &c : cases) {
        // Each case writes over the same two files. The Recording objects live inside the loop
        // body, so they are gone before the next case writes.
        writeRecording(base("a"), metaOf(SampleType::cf32_le, rate, c.start1), samples, 1);
        writeRecording(base("b"), metaOf(SampleType::cf32_le, rate, c.start2), samples, 1);
        const Recording a(base("a")), b(base("b"));
        const Alignment al = alignRecordings(a, b);
        EXPECT_EQ(al.skip1, c.skip1) << c.start1 << " " << c.start2;
        EXPECT_EQ(al.skip2, c.skip2) << c.start1 << " " << c.start2;
        EXPECT_EQ(al.samples, c.overlap) << c.start1 << " " << c.start2;
        // At 1000 Hz this tolerance is a millionth of a sample.
        EXPECT_NEAR(al.residualSeconds, c.residualSeconds, 1e-9)
            << c.start1 << " " << c.start2;
    }
}

TEST_F(RecordingFolder, PairsThatCannotBeMeasuredTogetherAreNamed) {
    const std::vector<float> samples(2 * 100, 1.0f);
    // 100 samples at 1000 Hz last 0.1 s, and late starts exactly then: the two touch without
    // sharing a sample, the boundary between overlapping and not.
    writeRecording(base("early"), metaOf(SampleType::cf32_le, 1e3, "2027-01-02T12:00:00Z"), samples, 1);
    writeRecording(base("late"), metaOf(SampleType::cf32_le, 1e3, "2027-01-02T12:00:00.1Z"), samples, 1);
    writeRecording(base("fast"), metaOf(SampleType::cf32_le, 2e3, "2027-01-02T12:00:00Z"), samples, 1);
    writeRecording(base("undated"), metaOf(SampleType::cf32_le, 1e3), samples, 1);
    const Recording early(base("early")), late(base("late")), fast(base("fast")), undated(base("undated"));
    struct Case {
        const Recording *a, *b;
        std::string expected;
    };
    const Case cases[] = {
        {&early, &late, "do not overlap in time"},
        {&early, &fast, "field \"global\".\"core:sample_rate\" differs (1000 and 2000 Hz)"},
        {&early, &undated, base("undated") + ".sigmf-meta: field \"captures\"[0].\"core:datetime\" is missing"},
    };
    for (const Case &c : cases) {
        // The same early recording is the first of every pair, so the message depends on what is
        // wrong with the second.
        const std::string message = badInputOf([&] { alignRecordings(*c.a, *c.b); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
    // At 1000 Hz the band reaches 500 Hz to either side. The channel's middle at 450 Hz lies
    // inside, but with a width of 200 Hz its upper edge is at 550 Hz.
    const std::string outside = badInputOf([] { requireInBand({450, 200}, 1e3, "--target-channel"); });
    EXPECT_NE(outside.find("--target-channel: the channel 450 Hz +- 100 Hz lies outside the recording's band (+-500 Hz"),
              std::string::npos)
        << outside;
}

// The paths of the simulated signal are the library's model leg by leg:
// their differences are what pathDifference and dopplerDifference give.
TEST(SimulatedSignal, PathsDifferAsTheLibraryModels) {
    Scenario s;
    // Position in metres, then velocity in metres per second. Both satellites are about 42,164 km
    // from the Earth's centre, the geostationary radius, and drift slowly.
    s.sat1 = {41523601.0, 7321731.2, 14718.1, 1.1, -2.3, 3.2};
    s.sat2 = {41083501.4, 9484873.6, -22077.1, -0.8, 1.9, -2.6};
    s.station1 = {11.61, 48.08, 560};
    s.station2 = {11.63, 48.09, 565};
    s.refSite = {4.9, 52.37, 10};
    const Geometry g = makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite);
    for (const GeoPoint &emitter : {GeoPoint{24, 41.5, 0}, GeoPoint{-5, 60, 1200}, GeoPoint{30, 10, 0}}) {
        const EcefVector e = geoToEcef(emitter);
        // The last two arguments are a time and a frequency bias; they must appear in the
        // differences of the two paths, which is why 1e-6 and 0.5 are added to the library's
        // values below.
        const CarrierPaths p = carrierPaths(s, e, 14.25e9, 11.45e9, 1e-6, 0.5);
        // 1e-15 s is about 0.3 micrometres of path, so any leg modelled differently from the
        // library would show.
        EXPECT_NEAR(p.via2.delaySeconds - p.via1.delaySeconds, pathDifference(e, g) / kSpeedOfLight + 1e-6, 1e-15);
        EXPECT_NEAR(p.via2.shiftHertz - p.via1.shiftHertz, dopplerDifference(e, g, 14.25e9, 11.45e9) + 0.5, 1e-9);
        EXPECT_GT(p.via1.delaySeconds, 0.2);  // up to the geostationary arc and down again
    }
}

TEST(SimulatedSignal, CarrierAndNoiseHaveTheirPowers) {
    const double rate = 1e6, cn0 = 63;  // C / (N0 rate) = 2
    // 63 dBHz is 10^6.3, about 2e6, per hertz of noise; divided by the rate of 1e6 the carrier has
    // twice the noise's power.
    const ReceivedCarrier carrier{{1e5, 2e5, cn0}, {0.25, 10}, 7};
    const std::vector<float> alone = receivedSamples({}, rate, 1 << 16, 0, 3);
    const std::vector<float> both = receivedSamples({&carrier, 1}, rate, 1 << 16, 0, 3);
    // The mean power of a complex sample. The floats hold real and imaginary parts in turn, so
    // there are half as many samples as floats.
    const auto power = [](const std::vector<float> &x) {
        double sum = 0;
        for (float v : x) sum += double(v) * v;
        return sum / (x.size() / 2);
    };
    // The mean power of 65,536 samples of unit complex noise errs by about 1/256, or 0.004; the
    // tolerance is five of those.
    EXPECT_NEAR(power(alone), 1, 0.02);
    EXPECT_NEAR(power(both) - power(alone), std::pow(10, cn0 / 10) / rate, 0.05);
}

TEST(SurfaceFile, ReducedCellsKeepTheirBlocksHighest) {
    Surface s;
    s.lags = 5;
    s.bins = 3;
    s.dtoFirstSeconds = -2e-6;
    s.dtoStepSeconds = 1e-6;
    s.dfoFirstHertz = -10;
    s.dfoStepHertz = 10;
    // The lag index runs fastest, so the three rows, one for each bin, are 0 1 2 3 4, then 5 6 0 1
    // 2, then 3 4 5 6 0.
    for (int i = 0; i < 15; ++i) s.values.push_back(static_cast<float>(i % 7));
    // At most 3 lags by 2 bins are asked for, so the 5 by 3 cells need blocks of 2 by 2. The
    // second block holds 2, 3, 0 and 1 and keeps 3; the last one is the single cell 0.
    const Surface r = reducedSurface(s, 3, 2);
    ASSERT_EQ(r.lags, 3);
    ASSERT_EQ(r.bins, 2);
    // Blocks of 2 lags by 2 bins, the last ones cut short: the first holds 0, 1, 5, 6.
    EXPECT_EQ(r.values, (std::vector<float>{6, 3, 4, 4, 6, 0}));
    // A reduced cell stands at the middle of its block: lags at -2e-6 and -1e-6 give -1.5e-6, and
    // bins at -10 and 0 Hz give -5.
    EXPECT_DOUBLE_EQ(r.dtoFirstSeconds, -1.5e-6);
    EXPECT_DOUBLE_EQ(r.dfoFirstHertz, -5);
    // The plot also has to survive its own file format, values and peak included.
    const SurfacePlot back = surfacePlotOf(toJson(SurfacePlot{"target", r, 1e-7, 2, 0.9}), "file");
    EXPECT_EQ(back.surface.values, r.values);
    EXPECT_EQ(back.peakDfoHertz, 2);
}

}  // namespace
}  // namespace twostar::cli
