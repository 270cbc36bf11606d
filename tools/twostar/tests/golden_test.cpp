// The text reports as a user reads them, compared whole with the transcripts
// in golden/. After a deliberate change of format,
//     TWOSTAR_UPDATE_GOLDEN=1 ctest --preset default -R Golden
// writes the transcripts anew; review them with git diff.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

struct Transcript {
    const char *file;  // in golden/
    std::vector<std::string> args;
};

void PrintTo(const Transcript &t, std::ostream *os) { *os << t.file; }

class Golden : public ::testing::TestWithParam<Transcript> {};

TEST_P(Golden, StandardOutputIsTheTranscript) {
    const Transcript &t = GetParam();
    Scratch scratch;
    ToolRun run = runTool(scratch.path(), t.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The demo suggests its next command as it was called: here by the build's path.
    for (auto at = run.out.find(TWOSTAR_EXECUTABLE); at != std::string::npos; at = run.out.find(TWOSTAR_EXECUTABLE))
        run.out.replace(at, std::string(TWOSTAR_EXECUTABLE).size(), "twostar");
    const std::filesystem::path golden = std::filesystem::path(TWOSTAR_GOLDEN) / t.file;
    if (std::getenv("TWOSTAR_UPDATE_GOLDEN")) {
        writeFile(golden, run.out);
        GTEST_SKIP() << "wrote " << golden;
    }
    EXPECT_EQ(run.out, readFile(golden)) << "a deliberate change? TWOSTAR_UPDATE_GOLDEN=1 ctest -R Golden";
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Golden,
    ::testing::Values(Transcript{"demo.txt", {"demo"}},
                      Transcript{"two-solutions.txt", {"fix", example("two-solutions.json"), "--format", "text"}},
                      Transcript{"two-solutions-mask.txt",
                                 {"fix", example("two-solutions.json"), "--format", "text", "--elevation-mask", "50"}},
                      Transcript{"multi.txt", {"fix", "--multi", example("multi.json"), "--format", "text"}}),
    [](const auto &info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

}  // namespace
}  // namespace twostar::tool_test
