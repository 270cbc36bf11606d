// Outputs as a user meets them when things go wrong: a file that cannot be
// written, or an interrupted command, leaves the folder as it was.
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

namespace fs = std::filesystem;

// This is no JSON, so it cannot be confused with a scenario that the command wrote itself.
const std::string kPrevious = "an earlier demo.json, kept when the demo fails\n";

// A directory is listed in no particular order, so the names are sorted to be comparable. Names
// with a leading dot are included, which is how leftover temporaries show up.
std::vector<std::string> namesIn(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The demo's first four files, their sizes in the order the demo writes them.
std::vector<std::uintmax_t> demoSizes(const Scratch &scratch) {
    const ToolRun run = runTool(scratch.path(), {"demo", "--output-dir", "sizes"});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::uintmax_t> sizes;
    for (const char *name : {"demo.json", "demo.geojson", "demo.kml", "demo.png"})
        sizes.push_back(fs::file_size(scratch / "sizes" / name));
    // Removed again so that the cases start from an empty scratch folder.
    fs::remove_all(scratch / "sizes");
    return sizes;
}

TEST(AllOrNothing, AFileThatCannotBeWrittenLeavesTheFolderAsItWas) {
    Scratch scratch;
    const std::vector<std::uintmax_t> sizes = demoSizes(scratch);
    const std::uintmax_t firstThree = std::max({sizes[0], sizes[1], sizes[2]});
    // The limit is the mean of the two sizes: with 40,000 bytes for the largest of the first three
    // and 100,000 for the map it is 70,000, which stops the map alone among these four.
    ASSERT_GT(sizes[3], firstThree) << "the fixture needs the map to be the largest file";
    // A limit on file sizes that the first three pass and the map does not: the disk is full at the 4th.
    const long fullAtTheMap = static_cast<long>((firstThree + sizes[3]) / 2);

    const struct {
        const char *name;
        const char *folder;
        bool folderExists, kmlIsAFolder;
        long sizeLimit;
        const char *message;
    } cases[] = {
        {"the disk full at the map", "out", true, false, fullAtTheMap, "out/demo.png: cannot be written: File too large"},
        {"the disk full in a folder the demo made", "new/out", false, false, fullAtTheMap,
         "new/out/demo.png: cannot be written: File too large"},
        {"a folder where a file goes", "out", true, true, 0, "out/demo.kml: cannot be written: Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scratch folder, so what the last one left must go first.
        fs::remove_all(scratch / "out");
        fs::remove_all(scratch / "new");
        if (c.folderExists) {
            fs::create_directories(scratch / c.folder);
            writeFile(scratch / c.folder / "demo.json", kPrevious);
        }
        if (c.kmlIsAFolder) fs::create_directory(scratch / c.folder / "demo.kml");
        // Listed after the setup, so the demo.kml folder of the last case counts as something to
        // be kept.
        const auto before = c.folderExists ? namesIn(scratch / c.folder) : std::vector<std::string>{};

        const pid_t pid = startTool(scratch.path(), {"demo", "--output-dir", c.folder}, {}, scratch / "err", c.sizeLimit);
        const int status = waitForTool(pid);
        // The size limit must surface as a failed write and an ordinary exit, not as death by a
        // signal.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(readFile(scratch / "err").find(c.message), std::string::npos) << readFile(scratch / "err");
        if (c.folderExists) {
            EXPECT_EQ(namesIn(scratch / c.folder), before) << "no file of the demo's, and no temporary";
            EXPECT_EQ(readFile(scratch / c.folder / "demo.json"), kPrevious);
        } else {
            // The upper folder is checked, so removing new/out but leaving new behind would fail.
            EXPECT_FALSE(fs::exists(scratch / "new")) << "the folders the demo made are gone again";
        }
    }
}

TEST(AllOrNothing, AnInterruptedDemoLeavesTheFolderAsItWas) {
    Scratch scratch;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(scratch / "out");
        fs::create_directory(scratch / "out");
        writeFile(scratch / "out" / "demo.json", kPrevious);

        // The writer waits with its five temporaries written; the signal comes then.
        const pid_t pid = startTool(scratch.path(), {"demo", "--output-dir", "out"},
                                    {"TWOSTAR_TEST_WRITE_PAUSE_SECONDS=60"}, scratch / "err");
        // Temporaries are told by their leading dot, so the earlier demo.json is not counted.
        auto temporaries = [&] {
            const auto names = namesIn(scratch / "out");
            return std::count_if(names.begin(), names.end(), [](const std::string &n) { return n[0] == '.'; });
        };
        // The deadline ends the polling when the command fails early and the five never appear;
        // the assertion after the loop then shows its error output.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (temporaries() < 5 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(temporaries(), 5) << readFile(scratch / "err");
        kill(pid, signal);
        const int status = waitForTool(pid);

        // The command has to clean up and still die of the signal itself, so that its caller sees
        // an interruption and not an exit code.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends the command: " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(namesIn(scratch / "out"), std::vector<std::string>{"demo.json"});
        EXPECT_EQ(readFile(scratch / "out" / "demo.json"), kPrevious);
    }
}

TEST(AllOrNothing, TheDemoMakesAMissingOutputFolder) {
    Scratch scratch;
    // Two levels are missing here, and the space in the name makes the suggested command need its
    // quotes.
    const ToolRun run = runTool(scratch.path(), {"demo", "--output-dir", "results/run 1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(namesIn(scratch / "results" / "run 1"),
              (std::vector<std::string>{"demo.geojson", "demo.html", "demo.json", "demo.kml", "demo.png"}));
    EXPECT_NE(run.out.find("fix 'results/run 1/demo.json' --format text\n"), std::string::npos)
        << "the next command, quoted for the shell:\n" << run.out;
}

}  // namespace
}  // namespace twostar::tool_test
