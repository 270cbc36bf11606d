// SGP4/SDP4 against the published verification set: the element sets of
// SGP4-VER.TLE and the TEME states tcppver.out lists for them, as Debian's
// python3-sgp4 installs them. The listed times are minutes since each set's
// epoch; every state must agree within 1 mm and 1 mm/s, and the calendar
// instant listed beside it must be the parsed epoch plus those minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbits/sgp4.h"

namespace {

using namespace twostar::orbits;

const std::filesystem::path kVerificationDir = TWOSTAR_SGP4_VERIFICATION_DIR;
constexpr double kPositionToleranceKm = 1e-6;
constexpr double kVelocityToleranceKmPerS = 1e-6;
// The listing's calendar instants carry the epoch as one Julian date (40 us steps).
constexpr double kInstantToleranceS = 1e-4;

struct VerificationCase {
    std::string line1, line2;  // line 2 without the times that follow column 69
    double startMinutes, stopMinutes, stepMinutes;
};

struct ListedState {
    double minutes;
    double position[3], velocity[3];
    double unixSeconds;  // the listed calendar instant, NaN where none is listed
};

// "2000  6 28  0:50:19.733571" (hours and minutes may be space-padded after the colon).
double unixSecondsOfCalendar(int year, int month, int day, std::string clock) {
    std::erase(clock, ' ');
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(clock.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) != 3) return NAN;
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / day};
    return static_cast<double>(date.time_since_epoch().count()) * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds;
}

struct ListedCase {
    int catalogNumber;
    std::vector<ListedState> states;
};

std::vector<VerificationCase> readCases(const std::filesystem::path &path) {
    std::ifstream file(path);
    std::vector<VerificationCase> cases;
    std::string line, line1;
    while (std::getline(file, line)) {
        if (line.starts_with("1 ")) line1 = line;
        if (!line.starts_with("2 ")) continue;
        VerificationCase c{line1, line.substr(0, 69), 0, 0, 0};
        std::istringstream(line.substr(69)) >> c.startMinutes >> c.stopMinutes >> c.stepMinutes;
        cases.push_back(c);
    }
    return cases;
}

std::vector<ListedCase> readListing(const std::filesystem::path &path) {
    std::ifstream file(path);
    std::vector<ListedCase> listing;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        if (line.find("xx") != std::string::npos) {
            listing.push_back({std::stoi(line), {}});
            continue;
        }
        ListedState s{};
        in >> s.minutes >> s.position[0] >> s.position[1] >> s.position[2] >> s.velocity[0] >> s.velocity[1] >>
            s.velocity[2];
        if (!in || listing.empty()) continue;
        double orbit[7];  // a, e, i, node, perigee, true and mean anomaly
        int year = 0, month = 0, day = 0;
        for (double &x : orbit) in >> x;
        in >> year >> month >> day;
        std::string clock;
        std::getline(in, clock);
        s.unixSeconds = in ? unixSecondsOfCalendar(year, month, day, clock) : NAN;
        listing.back().states.push_back(s);
    }
    return listing;
}

// The edited copies of real sets kept their old checksums; everything else must pass.
constexpr int kFirstEditedCatalog = 33333;

std::string withChecksum(std::string line) {
    int sum = 0;
    for (char c : line.substr(0, 68)) sum += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

// Where the model stops, as the set's comment in SGP4-VER.TLE says and the
// listing shows by ending there: the code at the first time not listed.
struct ExpectedStop {
    double minutes;
    Sgp4Error error;
};
const std::map<int, ExpectedStop> kExpectedStops = {
    {28872, {55.0, Sgp4Error::Decayed}},   // perigee 51 km below the surface, lost in 50 minutes
    {29141, {440.0, Sgp4Error::Decayed}},  // last stage of decay
    {33333, {25.0, Sgp4Error::SemiLatusRectum}},
    // Meant for code 2 (its comment breaks off), but at 1e-5 rev/day the
    // lunar-solar terms throw the eccentricity out at epoch first, code 3. The
    // one state listed is the previous case's, left over by the program that
    // wrote the listing.
    {33334, {0.0, Sgp4Error::PerturbedEccentricity}},
};

double distance(const double a[3], const double b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(Sgp4Verification, EveryListedStateWithinAMillimetre) {
    const auto tlePath = kVerificationDir / "SGP4-VER.TLE", listingPath = kVerificationDir / "tcppver.out";
    if (!std::filesystem::exists(tlePath) || !std::filesystem::exists(listingPath))
        GTEST_SKIP() << "the verification set is not installed (python3-sgp4, see tools/setup.sh): " << tlePath;
    const auto cases = readCases(tlePath);
    const auto listing = readListing(listingPath);
    ASSERT_EQ(cases.size(), listing.size());
    ASSERT_GE(cases.size(), 30u);

    int compared = 0, instants = 0;
    double worstPosition = 0, worstVelocity = 0;
    int worstPositionCase = 0, worstVelocityCase = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase &c = cases[i];
        TleParse parse = parseTle(c.line1, c.line2);
        if (parse.error == TleError::Checksum && std::stoi(c.line1.substr(2, 5)) >= kFirstEditedCatalog)
            parse = parseTle(withChecksum(c.line1), withChecksum(c.line2));
        ASSERT_EQ(parse.error, TleError::None) << parse.message;
        const int catalog = parse.elements.catalogNumber;
        ASSERT_EQ(catalog, listing[i].catalogNumber);
        SCOPED_TRACE("catalogue number " + std::to_string(catalog));

        const Sgp4Init init = initSgp4(parse.elements);
        const auto stop = kExpectedStops.find(catalog);
        const double stopMinutes = stop == kExpectedStops.end() ? INFINITY : stop->second.minutes;
        if (stopMinutes == 0.0) {
            EXPECT_EQ(init.error, stop->second.error);
            continue;
        }
        ASSERT_EQ(init.error, Sgp4Error::None);
        for (const ListedState &s : listing[i].states) {
            ASSERT_LT(s.minutes, stopMinutes);
            TemeState state{};
            ASSERT_EQ(propagate(init.model, s.minutes, state), Sgp4Error::None) << s.minutes << " min";
            const double dr = distance(state.positionKm, s.position), dv = distance(state.velocityKmPerS, s.velocity);
            EXPECT_LE(dr, kPositionToleranceKm) << s.minutes << " min";
            EXPECT_LE(dv, kVelocityToleranceKmPerS) << s.minutes << " min";
            if (!std::isnan(s.unixSeconds)) {
                EXPECT_NEAR(parse.elements.epochUnixSeconds + 60.0 * s.minutes, s.unixSeconds, kInstantToleranceS)
                    << s.minutes << " min";
                ++instants;
            }
            if (dr > worstPosition) worstPosition = dr, worstPositionCase = catalog;
            if (dv > worstVelocity) worstVelocity = dv, worstVelocityCase = catalog;
            ++compared;
        }
        if (stop != kExpectedStops.end()) {
            ASSERT_FALSE(listing[i].states.empty());
            EXPECT_NEAR(listing[i].states.back().minutes + c.stepMinutes, stopMinutes, 1e-9);
            TemeState state{};
            EXPECT_EQ(propagate(init.model, stopMinutes, state), stop->second.error);
        }
    }
    std::printf("%d states of %zu cases; worst position %.3g mm (%d), velocity %.3g mm/s (%d); %d instants\n",
                compared, cases.size(), worstPosition * 1e6, worstPositionCase, worstVelocity * 1e6, worstVelocityCase,
                instants);
    EXPECT_GT(instants, compared / 2);
}

}  // namespace
