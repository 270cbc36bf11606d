// The help as a user reads it: every option says its default, and every
// subcommand shows an example that works as written.
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tool_runner.h"

namespace twostar::tool_test {
namespace {

const char *const kSubcommands[] = {"demo", "simulate", "fix", "lines", "measure", "plot"};

// The lines of the help that describe an option, with the description folded onto them.
std::vector<std::string> optionEntries(const std::string &help) {
    std::vector<std::string> entries;
    std::istringstream lines(help);
    bool inOptions = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Options:") inOptions = true;
        else if (line.empty()) inOptions = false;
        else if (inOptions && line.rfind("  -", 0) == 0) entries.push_back(line);
        else if (inOptions && !entries.empty()) entries.back() += line;
    }
    return entries;
}

TEST(Help, EveryOptionShowsItsDefault) {
    Scratch scratch;
    for (const char *command : kSubcommands) {
        SCOPED_TRACE(command);
        const ToolRun run = runTool(scratch.path(), {command, "--help"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> entries = optionEntries(run.out);
        ASSERT_GE(entries.size(), 2u) << run.out;
        // A default in the option's column (--seed UINT=1), in words, or none needed.
        const std::regex shown("^  -[^ ]+ [^ ]*=[^ ]+|\\(default: |REQUIRED|^  -h,--help ");
        for (const std::string &entry : entries) EXPECT_TRUE(std::regex_search(entry, shown)) << entry;
    }
}

TEST(Help, EverySubcommandsExampleWorks) {
    Scratch scratch;
    std::filesystem::create_directory_symlink(example("europe.json").parent_path().parent_path(), scratch / "examples");
    for (const char *command : kSubcommands) {
        SCOPED_TRACE(command);
        const ToolRun help = runTool(scratch.path(), {command, "--help"});
        std::smatch example;
        ASSERT_TRUE(std::regex_search(help.out, example, std::regex("\nExample: twostar (" + std::string(command) +
                                                                    " [^\n]*)\n")))
            << help.out;
        std::vector<std::string> args;
        std::istringstream words(example[1].str());
        for (std::string word; words >> word;) args.push_back(word);
        const ToolRun run = runTool(scratch.path(), args);
        EXPECT_EQ(run.exitCode, 0) << example[1] << "\n" << run.err;
    }
}

}  // namespace
}  // namespace twostar::tool_test
