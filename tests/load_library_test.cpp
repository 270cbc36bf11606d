// The DLL as a host that does not link it uses it: loaded by name with
// LoadLibrary, its exports found with GetProcAddress and called through
// __cdecl pointers, then unloaded; on several threads at once, each load
// running the load hook again.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "twostar.h"

namespace {

using NameFunction = const char *(__cdecl *)(int, int);
using LineFunction = void(__cdecl *)(const SatState *, const SatState *, const GeoPoint *, const GeoPoint *,
                                     const GeoPoint *, const SearchArea *, double, double, double **, int *);
using FreeFunction = void(__cdecl *)(double *);
using FixFunction = void(__cdecl *)(const SatState *, const SatState *, const GeoPoint *, const GeoPoint *,
                                    const GeoPoint *, SearchArea *, double, double, double, double, double, double,
                                    double, double, FixResult *);

constexpr char kLibrary[] = TWOSTAR_DLL_NAME;  // found beside this program

// Two geostationary satellites (positions in metres, velocities in m/s); the
// target measured as the reference, so both lines run through its site.
const SatState kSat1 = {41523900.0, 7321749.0, 0, 0.4, -0.9, 2.6};
const SatState kSat2 = {41165373.0, 9128176.0, 0, -0.7, 0.6, -1.8};
const GeoPoint kStation1 = {8.6, 50.1, 120}, kStation2 = {9.1, 49.7, 250};
const GeoPoint kSite = {21.0, 45.0, 0};
constexpr double kDto = 1.0e-4, kDfo = 20.0;              // s, Hz
constexpr double kUp = 14.25e9, kDown = 11.45e9;          // Hz

// What one load of the library gives.
struct Calls {
    std::string okName;
    std::vector<double> rows;
    FixResult fix{};
};

template <class Function>
Function exported(HMODULE library, const char *name) {
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

// Loads the library, calls three kinds of export through their pointers and
// unloads it; false when a step fails.
bool callThroughALoad(Calls &calls) {
    HMODULE library = LoadLibraryA(kLibrary);
    if (!library) return false;
    const auto name = exported<NameFunction>(library, "TwoStar_NAME");
    const auto line = exported<LineFunction>(library, "TwoStar_SCX");
    const auto release = exported<FreeFunction>(library, "freeBuff");
    const auto fix = exported<FixFunction>(library, "TwoStar_DTFO_DW");
    const bool found = name && line && release && fix;
    if (found) {
        calls.okName = name(TWOSTAR_STATUS_FIX, TWOSTAR_FIX_FOUND);
        const SearchArea area = {40, 50, 15, 25};
        double *rows = nullptr;
        int count = 0;
        line(&kSat1, &kSat2, &kStation1, &kStation2, &kSite, &area, kDto, kDto, &rows, &count);
        calls.rows.assign(rows, rows + 3 * count);
        release(rows);
        SearchArea written{};
        fix(&kSat1, &kSat2, &kStation1, &kStation2, &kSite, &written, kDto, kDfo, kDto, kDfo, kUp, kDown, kUp,
            kDown, &calls.fix);
    }
    return FreeLibrary(library) && found;
}

bool sameCalls(const Calls &a, const Calls &b) {
    return a.okName == b.okName && a.rows.size() == b.rows.size() &&
           std::memcmp(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(double)) == 0 &&
           std::memcmp(&a.fix, &b.fix, sizeof a.fix) == 0;
}

TEST(DllLoad, LoadCallAndUnloadOnEightThreads) {
    ASSERT_EQ(GetModuleHandleA(kLibrary), nullptr) << "this program must not link the library";
    Calls first;
    ASSERT_TRUE(callThroughALoad(first)) << "error " << GetLastError();
    EXPECT_STREQ(first.okName.c_str(), "found");
    ASSERT_FALSE(first.rows.empty());
    // The target is where the reference is: the fix lands on the site.
    EXPECT_NEAR(first.fix.primary.lon, kSite.lon, 1e-6);
    EXPECT_NEAR(first.fix.primary.lat, kSite.lat, 1e-6);

    constexpr int kThreads = 8, kLoadsPerThread = 10;
    std::vector<int> failedLoads(kThreads, 0), differentResults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLoadsPerThread; ++i) {
                Calls calls;
                if (!callThroughALoad(calls)) ++failedLoads[t];
                else if (!sameCalls(calls, first)) ++differentResults[t];
            }
        });
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failedLoads[t], 0) << "thread " << t;
        EXPECT_EQ(differentResults[t], 0) << "thread " << t;
    }
    EXPECT_EQ(GetModuleHandleA(kLibrary), nullptr) << "the last FreeLibrary leaves the library loaded";
}

}  // namespace
