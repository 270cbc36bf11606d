// twostar fix on JSON Lines: results in input order from worker threads, an
// error record for each bad record while the run goes on, the summary and
// exit code at the end, and the progress shown on a terminal.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

using nlohmann::json;

TEST(Batch, ResultsMatchOneByOneRunsInInputOrder) {
    // Scratch gives the test a folder of its own, and runTool starts the tool in it, so relative
    // names in the arguments and in the tool's messages refer to that folder.
    Scratch scratch;
    const ToolRun batch = runTool(scratch.path(), {"fix", example("batch.jsonl")});
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(batch.err, example("batch.jsonl").string() +
                             ": 8 records: 8 fixed, 0 without a primary solution, 0 with errors\n")
        << "the summary alone: no progress when standard error is not a terminal";

    const std::vector<std::string> scenarios = linesOf(readFile(example("batch.jsonl"))), results = linesOf(batch.out);
    ASSERT_EQ(results.size(), scenarios.size()) << "one result per scenario";
    ASSERT_EQ(scenarios.size(), 8u);
    std::vector<std::string> distinct;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        SCOPED_TRACE("scenario " + std::to_string(i + 1));
        const ToolRun single = runTool(scratch.path(), {"fix", "-"}, scenarios[i]);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        json result = json::parse(results[i]), alone = json::parse(single.out);
        EXPECT_EQ(result.at("line"), i + 1) << "its line in the input";
        // The line is the one field that may differ between the two runs. Erasing a key that is
        // absent does nothing, so both sides are treated alike whether or not a lone run writes
        // it.
        result.erase("line");
        alone.erase("line");
        EXPECT_EQ(result, alone);
        EXPECT_EQ(result.at("quality").at("primary").at("status"), "ok");
        distinct.push_back(results[i]);
    }
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end())
        << "noisy scenarios give different fixes, so the order is checked";
}

// Records with references or an assumed height are calibrated and fixed one by
// one; the batch must not hand them to the plain batch fix with the others.
TEST(Batch, RecordsWithAPriorAreFixedAsAlone) {
    Scratch scratch;
    // Starts from the same scenario as the plain record below, so records 2 and 3 differ in the
    // assumed height alone. The last check relies on that: a different primary can then only come
    // from the height.
    json withHeight = json::parse(linesOf(readFile(example("batch.jsonl"))).front());
    withHeight["assumedHeightMeters"] = 1500;
    // The plain record sits between the two with a prior, so a batch that sorted records by kind
    // would also have to put the results back in order. Parsing and dumping the references file
    // brings it onto a single line, as JSON Lines needs.
    const std::vector<std::string> records = {json::parse(readFile(example("europe-references.json"))).dump(),
                                              linesOf(readFile(example("batch.jsonl"))).front(), withHeight.dump()};
    std::string input;
    for (const std::string &r : records) input += r + "\n";
    const ToolRun batch = runTool(scratch.path(), {"fix", "-"}, input);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const std::vector<std::string> results = linesOf(batch.out);
    ASSERT_EQ(results.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const ToolRun single = runTool(scratch.path(), {"fix", "-"}, records[i]);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        json result = json::parse(results[i]), alone = json::parse(single.out);
        result.erase("line");
        alone.erase("line");
        EXPECT_EQ(result, alone);
    }
    // Shows that the references were really used; a calibration ignored in both runs would pass
    // the comparison above.
    EXPECT_TRUE(json::parse(results[0]).contains("calibration"));
    EXPECT_NE(json::parse(results[1]).at("primary"), json::parse(results[2]).at("primary"))
        << "the assumed height moves the fix";
}

TEST(Batch, ManyRecordsOnFewThreadsComeOutAsOnOne) {
    // More records than the threads hold in flight, so the window of results
    // waiting for their turn fills and drains many times over.
    Scratch scratch;
    // The fixed seed repeats the same noise on each run of the test, so a failure can be
    // reproduced. The file lands in the scratch folder, where both fixes below read it.
    const ToolRun simulated = runTool(scratch.path(), {"simulate", example("europe-geometry.json"), "--count", "300",
                                                       "--seed", "3", "--dto-sigma-seconds", "5e-8",
                                                       "--dfo-sigma-hertz", "0.02", "-o", "batch.jsonl"});
    ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
    const ToolRun one = runTool(scratch.path(), {"fix", "batch.jsonl", "--threads", "1", "--format", "csv"});
    const ToolRun four = runTool(scratch.path(), {"fix", "batch.jsonl", "--threads", "4", "--format", "csv"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(four.exitCode, 0) << four.err;
    // Compares the whole output as text, so the order of rows, the columns and each printed digit
    // must be the same whatever the number of threads.
    EXPECT_EQ(four.out, one.out);
    const std::vector<std::string> rows = linesOf(four.out);
    ASSERT_EQ(rows.size(), 1 + 2 * 300u) << "a header, then a primary and a secondary row per record";
    for (std::size_t record = 0; record < 300; ++record)
        EXPECT_EQ(rows[1 + 2 * record].substr(0, rows[1 + 2 * record].find(",primary")),
                  "," + std::to_string(record + 1))
            << "no id, then the record's line";
}

// The library's finding for the carrier of the mixed batch's line 2 (TwoStar_CHECK).
const std::string kNegativeCarrier = "field \"carriers.fUpTargetHertz\": Carriers in hertz expected: the target's "
                                     "uplink carrier fUpTarget is -1.4e10 Hz, below 1e6 Hz.";

// The records of a batch with every kind of outcome, one per line.
struct MixedBatch {
    std::string text;
    // Used both as the file to write and as the argument to the tool, so it is also the prefix of
    // the messages, as in "batch.jsonl:2: ".
    std::string name = "batch.jsonl";
};

MixedBatch mixedBatch() {
    const json good = json::parse(readFile(example("europe.json")));
    json named = good, badField = good, west = good;
    named["id"] = "north-1";
    // A number rather than a string: the error record must give it back as 7, not "7".
    badField["id"] = 7;
    badField["carriers"]["fUpTargetHertz"] = -14e9;
    // Searched where the lines do not run: no line, no primary.
    west["id"] = "west";
    west["searchArea"] = {{"latMinDegrees", -50}, {"latMaxDegrees", -40}, {"lonMinDegrees", 100},
                          {"lonMaxDegrees", 140}};
    // Edited as text, because a double cannot hold 1e400 and so no json value could be set to it.
    // The 20 characters replaced are exactly "heightMeters":560.0 with its quotes. The first match
    // must be the one of station1, which the expected message names; if europe.json no longer has
    // this height, find returns npos and replace throws.
    std::string overflow = good.dump();
    overflow.replace(overflow.find("\"heightMeters\":560.0"), 20, "\"heightMeters\":1e400");
    MixedBatch batch;
    batch.text = named.dump() + "\n" + badField.dump() + "\n{oops\n\n" + west.dump() + "\n" + overflow + "\n" +
                 good.dump() + "\n";
    return batch;
}

TEST(Batch, BadRecordsGiveErrorRecordsAndTheRunGoesOn) {
    Scratch scratch;
    const MixedBatch batch = mixedBatch();
    writeFile(scratch / batch.name, batch.text);
    writeFile(scratch / "out.jsonl", "an earlier result, replaced\n");
    const ToolRun run = runTool(scratch.path(), {"fix", batch.name, "-o", "out.jsonl"});
    // The batch also holds a record without a primary, which alone would give exit code 3; bad
    // records take precedence.
    EXPECT_EQ(run.exitCode, 2) << "bad records: bad input\n" << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> records = linesOf(readFile(scratch / "out.jsonl"));
    ASSERT_EQ(records.size(), 6u) << "every line with text gives a record, in order";

    // Compared whole, so an error record holds these three fields and nothing of a half-made
    // result.
    const json errorOnLine2 = {{"line", 2}, {"id", 7}, {"error", kNegativeCarrier}};
    EXPECT_EQ(json::parse(records[1]), errorOnLine2);
    const json notJson = json::parse(records[2]);
    EXPECT_EQ(notJson.at("line"), 3);
    // Text that cannot be parsed has no id to report, so the line number is all that identifies
    // it.
    EXPECT_FALSE(notJson.contains("id"));
    // rfind from position 0 finds only a match at the very start. What follows the prefix is the
    // JSON parser's own wording and is left unchecked.
    EXPECT_EQ(notJson.at("error").get<std::string>().rfind("not valid JSON: ", 0), 0u) << notJson;
    const json overflow = json::parse(records[4]);
    EXPECT_EQ(overflow.at("line"), 6);
    EXPECT_EQ(overflow.at("error"), "field \"station1.heightMeters\" is 1e400, beyond the range of numbers (about "
                                    "±1.8e308)");

    const json first = json::parse(records[0]), west = json::parse(records[3]), last = json::parse(records[5]);
    EXPECT_EQ(first.at("line"), 1);
    EXPECT_EQ(first.at("id"), "north-1");
    EXPECT_TRUE(first.at("primary").is_object());
    EXPECT_EQ(west.at("line"), 5) << "the blank line 4 counts as a line";
    EXPECT_EQ(west.at("id"), "west");
    // The field must be there and be null: at() throws on a missing key, so leaving it out would
    // fail too.
    EXPECT_TRUE(west.at("primary").is_null());
    EXPECT_EQ(west.at("solutions").at("primary").at("status"), "noLine");
    EXPECT_EQ(last.at("line"), 7);
    EXPECT_FALSE(last.contains("id"));

    // Standard error: each bad record with its place as it comes, then the summary.
    for (const std::string &message : {"batch.jsonl:2: " + kNegativeCarrier + "\n",
                                       std::string("batch.jsonl:3: not valid JSON: "),
                                       std::string("batch.jsonl:6: field \"station1.heightMeters\" is 1e400")})
        EXPECT_EQ(countOf(run.err, message), 1) << message << " in\n" << run.err;
    EXPECT_EQ(countOf(run.err, "\nbatch.jsonl: 6 records: 2 fixed, 1 without a primary solution, 3 with errors\n"), 1)
        << run.err;
}

TEST(Batch, ABrokenFirstLineIsOneBadRecord) {
    // Not the start of one document laid out over many lines: the next line is a scenario on its own.
    Scratch scratch;
    // Dumped onto one line first, so that cutting it after 100 characters leaves an object that is
    // opened but not closed, the very thing a reader could take for a document that continues
    // below.
    const std::string good = json::parse(readFile(example("europe.json"))).dump();
    writeFile(scratch / "batch.jsonl", good.substr(0, 100) + "\n" + good + "\n");
    const ToolRun run = runTool(scratch.path(), {"fix", "batch.jsonl"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    const std::vector<std::string> records = linesOf(run.out);
    ASSERT_EQ(records.size(), 2u) << run.out;
    EXPECT_EQ(json::parse(records[0]).at("line"), 1);
    EXPECT_TRUE(json::parse(records[0]).contains("error"));
    EXPECT_EQ(json::parse(records[1]).at("line"), 2);
    EXPECT_TRUE(json::parse(records[1]).at("primary").is_object());
}

TEST(Batch, ErrorRecordsInTextAndCsv) {
    Scratch scratch;
    const MixedBatch batch = mixedBatch();
    writeFile(scratch / batch.name, batch.text);

    const ToolRun text = runTool(scratch.path(), {"fix", batch.name, "--format", "text"});
    EXPECT_EQ(text.exitCode, 2) << text.err;
    // The blank lines on both sides are part of the pattern: an error block is set apart just like
    // a result. A numeric id is shown bare, while a string id has quotes, as in the check below.
    EXPECT_EQ(countOf(text.out, "\n\nbatch.jsonl:2  id 7\nerror          " + kNegativeCarrier + "\n\n"), 1) << text.out;
    EXPECT_EQ(text.out.rfind("batch.jsonl:1  id \"north-1\"\n", 0), 0u) << text.out;
    // Without an id the heading ends right after the line number.
    EXPECT_EQ(countOf(text.out, "\n\nbatch.jsonl:7\n"), 1) << text.out;

    const ToolRun csv = runTool(scratch.path(), {"fix", batch.name, "--format", "csv"});
    EXPECT_EQ(csv.exitCode, 2) << csv.err;
    const std::vector<std::string> rows = linesOf(csv.out);
    ASSERT_EQ(rows.size(), 1 + 2 + 1 + 1 + 2 + 1 + 2u) << "a header; two rows per record fixed, one per bad one";
    EXPECT_EQ(rows[3], "7,2,,error,,,,,,,,,,,,\"field \"\"carriers.fUpTargetHertz\"\": Carriers in hertz expected: the "
                       "target's uplink carrier fUpTarget is -1.4e10 Hz, below 1e6 Hz.\"");
    EXPECT_EQ(rows[5].rfind("west,5,primary,noLine,,", 0), 0u) << rows[5];
}

TEST(Batch, WithoutBadRecordsARecordWithoutPrimaryExitsThree) {
    Scratch scratch;
    const std::vector<std::string> mixed = linesOf(mixedBatch().text);
    writeFile(scratch / "batch.jsonl", mixed[0] + "\n" + mixed[4] + "\n");
    const ToolRun run = runTool(scratch.path(), {"fix", "batch.jsonl"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    // A record without a primary still gets its result; only the exit code and the summary set it
    // apart.
    EXPECT_EQ(linesOf(run.out).size(), 2u);
    EXPECT_EQ(run.err, "batch.jsonl: 2 records: 1 fixed, 1 without a primary solution, 0 with errors\n");
}

TEST(Batch, DeprecatedDeviationsWarnOncePerBatch) {
    Scratch scratch;
    json scenario = json::parse(readFile(example("two-solutions.json")));
    // A reference into the scenario, so the edits below change what is dumped. The new name is
    // erased afterwards, leaving the deprecated one as the only source of this deviation. The
    // number is carried over without the factor sqrt(2), since only the messages are checked here.
    json &d = scenario["standardDeviations"];
    d["dtoSeconds"] = d["timeDifferenceSeconds"];
    d.erase("timeDifferenceSeconds");
    writeFile(scratch / "batch.jsonl", scenario.dump() + "\n" + scenario.dump() + "\n" + scenario.dump() + "\n");
    const ToolRun run = runTool(scratch.path(), {"fix", "batch.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "batch.jsonl:1: warning: field \"standardDeviations.dtoSeconds\" is deprecated (sigma of "
                       "target minus reference); write \"timeDifferenceSeconds\" = dtoSeconds / sqrt(2), the sigma "
                       "of each measured difference\n"
                       "batch.jsonl: 3 records: 3 fixed, 0 without a primary solution, 0 with errors\n");
}

TEST(Batch, ProgressOnATerminal) {
    Scratch scratch;
    // The copy has a short name in the scratch folder, and serves as the named input of the first
    // run and as the standard input of the second.
    writeFile(scratch / "batch.jsonl", readFile(example("batch.jsonl")));
    // From a file the records are counted first: a bar and the time left.
    const ToolRun file = runOnTerminal(scratch.path(), {"fix", "batch.jsonl", "-o", "out.jsonl"});
    EXPECT_EQ(file.exitCode, 0) << file.out;
    // Redrawn every tenth of a second, so a slow machine shows earlier bars too:
    // the last is the complete one, with its rate and no time left.
    const std::size_t complete = file.out.rfind("[########################################] 8/8 records, ");
    ASSERT_NE(complete, std::string::npos) << file.out;
    EXPECT_NE(file.out.find("/s, 0:00 left", complete), std::string::npos) << file.out;
    // From standard input the count is not known: the rate alone.
    const ToolRun piped = runOnTerminal(scratch.path(), {"fix", "-", "-o", "out.jsonl"}, "batch.jsonl");
    EXPECT_EQ(piped.exitCode, 0) << piped.out;
    // The carriage return takes the cursor back to the start of the line for each redraw. How
    // often that happens depends on the machine's speed, so one match or more will do.
    EXPECT_GE(countOf(piped.out, "\r8 records, "), 1) << piped.out;
    EXPECT_EQ(countOf(piped.out, "left"), 0) << piped.out;
    EXPECT_EQ(linesOf(readFile(scratch / "out.jsonl")).size(), 8u);
}

TEST(StreamedOutput, GoesToTheFileBehindALinkAndIntoAPipeInPlace) {
    Scratch scratch;
    // Streamed (simulate's scenarios) and written at once (a single fix) alike.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"simulate", example("europe-geometry.json"), "--count", "2", "-o", "link.jsonl"},
          std::vector<std::string>{"fix", example("europe.json"), "-o", "link.jsonl"}}) {
        SCOPED_TRACE(args[0]);
        // The second round would otherwise find the first one's files: create_symlink fails on an
        // existing name, and an old real.jsonl would pass the check for output. Removing a link
        // removes the link itself, not its target.
        std::filesystem::remove(scratch / "link.jsonl");
        std::filesystem::remove(scratch / "real.jsonl");
        // The link points at a file that does not exist yet, so the tool has to create it through
        // the link.
        std::filesystem::create_symlink("real.jsonl", scratch / "link.jsonl");
        const ToolRun linked = runTool(scratch.path(), args);
        ASSERT_EQ(linked.exitCode, 0) << linked.err;
        // A temporary renamed onto the link's own name would leave a plain file here.
        EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.jsonl"));
        EXPECT_FALSE(readFile(scratch / "real.jsonl").empty());
    }

    // A pipe, like a device (-o /dev/null), is written in place: a file renamed over it would replace it.
    const std::filesystem::path pipe = scratch / "pipe";
    // Opening a pipe waits until the other end is opened too, so the reading below has its own
    // thread while this one runs the tool.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = readFile(pipe); });  // its open waits for the tool's
    const ToolRun run = runTool(scratch.path(), {"fix", example("batch.jsonl"), "-o", "pipe"});
    if (!std::filesystem::is_fifo(pipe)) {
        reader.detach();  // waits on the pipe that was replaced, for ever
        FAIL() << "the pipe was replaced";
    }
    // Should the tool not have opened the pipe, this ends the reader's wait.
    if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    // Has to come before piped is read, since the thread is still filling it until then.
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(piped).size(), 8u);
}

TEST(StreamedOutput, AnInterruptedBatchLeavesTheFolderAsItWas) {
    Scratch scratch;
    // A folder of its own for the output, so that the listing below does not include the file that
    // takes the tool's standard error.
    std::filesystem::create_directory(scratch / "out");
    writeFile(scratch / "out" / "fixes.jsonl", "an earlier result, kept\n");
    // The writer waits with every result in its temporary; the signal comes then.
    const pid_t pid = startTool(scratch.path(), {"fix", example("batch.jsonl"), "-o", "out/fixes.jsonl"},
                                {"TWOSTAR_TEST_WRITE_PAUSE_SECONDS=60"}, scratch / "err");
    // Lists the folder afresh on each call. The order of a directory_iterator is unspecified,
    // hence the sort before names are compared.
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(scratch / "out"))
            found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    };
    // Bounds the wait, so a tool that fails before it makes its temporary ends in the assertion
    // below, with its standard error, rather than in a loop without end.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (names().size() < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(names().size(), 2u) << "the result and the temporary\n" << readFile(scratch / "err");
    ::kill(pid, SIGINT);
    // The signal is delivered asynchronously, so the folder is only looked at once the process has
    // ended.
    const int status = waitForTool(pid);
    // True only if the signal ended the process. A tool that cleaned up and then exited with a
    // code of its own would fail here; a calling shell can tell the two apart.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(names(), std::vector<std::string>{"fixes.jsonl"});
    EXPECT_EQ(readFile(scratch / "out" / "fixes.jsonl"), "an earlier result, kept\n");
}

}  // namespace
}  // namespace twostar::tool_test
