// Runs the twostar executable in a scratch folder and collects what it did.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace twostar::tool_test {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &content);

// An empty folder of its own for each test, removed afterwards.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> files() const;

private:
    std::filesystem::path path_;
};

// twostar with args, run in folder, standard input from input (nothing:
// standard input closed); environment is put before the command
// ("NAME=value ...").
ToolRun runTool(const std::filesystem::path &folder, const std::vector<std::string> &args,
                const std::optional<std::string> &input = "", const std::string &environment = "");

// twostar with args on a terminal of its own (script(1)): out holds what the
// terminal showed, standard output and standard error together. stdinFile,
// when given, is redirected to standard input.
ToolRun runOnTerminal(const std::filesystem::path &folder, const std::vector<std::string> &args,
                      const std::string &stdinFile = "");

// twostar with args started in folder, not waited for: environment holds
// "NAME=value" entries added to the test's own, fileSizeLimit (bytes, 0 for
// none) bounds every file it writes, with SIGXFSZ ignored so that a write
// past it fails as on a full disk. Standard error goes to errPath, the other
// streams to /dev/null. Returns the process id.
pid_t startTool(const std::filesystem::path &folder, const std::vector<std::string> &args,
                const std::vector<std::string> &environment, const std::filesystem::path &errPath,
                long fileSizeLimit = 0);

// Waits for a process that startTool started; returns its wait status.
int waitForTool(pid_t pid);

std::filesystem::path example(const std::string &name);

// How many times part occurs in text, without overlaps.
int countOf(const std::string &text, const std::string &part);

// The lines of text, without their ends.
std::vector<std::string> linesOf(const std::string &text);

}  // namespace twostar::tool_test
