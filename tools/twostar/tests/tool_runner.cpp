/*
 * Runs the executable in a given folder and hands back its exit code and what it printed. runTool
 * and runOnTerminal build a shell command, wait for it and read the output from hidden files that
 * they then remove, so that Scratch::files lists what the tool itself left. startTool forks and
 * returns at once, and its process id has to go to waitForTool later. The remaining functions
 * read, write and split the texts that the tests compare.
 */
#include "tool_runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace twostar::tool_test {

namespace {

// Inside single quotes the shell takes each character as it stands except the single quote, which
// has to close the string, stand escaped and open it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string readFile(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), {}};
}

// The stream is a temporary, so the file is closed when the statement ends and a tool started next
// reads all of it.
void writeFile(const std::filesystem::path &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

Scratch::Scratch() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("twostar-tool-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

Scratch::~Scratch() { std::filesystem::remove_all(path_); }

std::vector<std::string> Scratch::files() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    // A directory is listed in no particular order, and the tests compare the names with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::string toolCommand(const std::vector<std::string> &args) {
    std::string command = shellQuoted(TWOSTAR_EXECUTABLE);
    for (const std::string &a : args) command += " " + shellQuoted(a);
    return command;
}

// Decodes the status of std::system, which is that of the shell; -1 stands for a shell that did
// not exit normally.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ToolRun runTool(const std::filesystem::path &folder, const std::vector<std::string> &args,
                const std::optional<std::string> &input, const std::string &environment) {
    const auto in = folder / ".stdin", out = folder / ".stdout", err = folder / ".stderr";
    if (input) writeFile(in, *input);
    // The environment text is not quoted, because the shell must read it as assignments; a value
    // with spaces needs quotes from the caller.
    std::string command = "cd " + shellQuoted(folder) + " && " + environment + " " + toolCommand(args);
    // The default input is an empty string, which gives an empty file and so an immediate end of
    // input; only nullopt closes the stream.
    command += (input ? " < " + shellQuoted(in) : std::string(" <&-")) + " > " + shellQuoted(out) + " 2> " +
               shellQuoted(err);
    ToolRun run;
    run.exitCode = exitCodeOf(std::system(command.c_str()));
    run.out = readFile(out);
    run.err = readFile(err);
    for (const auto &f : {in, out, err}) std::filesystem::remove(f);
    return run;
}

ToolRun runOnTerminal(const std::filesystem::path &folder, const std::vector<std::string> &args,
                      const std::string &stdinFile) {
    const auto out = folder / ".terminal";
    // The command is quoted twice: each argument for the shell that script starts, then the whole
    // line as the single argument of -c.
    std::string inner = toolCommand(args);
    if (!stdinFile.empty()) inner += " < " + shellQuoted(stdinFile);
    // -e: script exits with the command's code; -q: without its own messages.
    const std::string command = "cd " + shellQuoted(folder) + " && script -qec " + shellQuoted(inner) +
                                " /dev/null < /dev/null > " + shellQuoted(out);
    ToolRun run;
    run.exitCode = exitCodeOf(std::system(command.c_str()));
    run.out = readFile(out);
    std::filesystem::remove(out);
    return run;
}

pid_t startTool(const std::filesystem::path &folder, const std::vector<std::string> &args,
                const std::vector<std::string> &environment, const std::filesystem::path &errPath,
                long fileSizeLimit) {
    // Everything the child needs is made before fork: after it, only system calls.
    std::vector<std::string> words = {TWOSTAR_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char **v = environ; *v; ++v) variables.push_back(*v);
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char *> envp;
    for (std::string &v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    // Converting a path allocates memory, so it is done before the fork.
    const std::string where = folder.string(), err = errPath.string();

    const pid_t pid = fork();
    // The parent leaves here with the child's id, or with -1 if the fork failed.
    if (pid != 0) return pid;
    // Opened before the chdir, so a relative errPath counts from the test's folder and not from
    // the tool's.
    const int null = open("/dev/null", O_RDWR), errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || errFd < 0 || chdir(where.c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errFd, 2);
    if (fileSizeLimit > 0) {
        // An ignored signal and a resource limit both outlive execve, so they can be set here for
        // the tool.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails. _exit leaves out the exit handlers and buffered output that
    // the child copied from the test.
    _exit(127);
}

int waitForTool(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // This is the raw status, not an exit code: the caller has to decode it with WIFEXITED and its
    // kin.
    return status;
}

std::filesystem::path example(const std::string &name) {
    // The tool opens this path after changing its folder, so TWOSTAR_EXAMPLES has to be absolute.
    return std::filesystem::path(TWOSTAR_EXAMPLES) / name;
}

// The part must not be empty, since the search goes on by its length. "aa" occurs once in "aaa".
int countOf(const std::string &text, const std::string &part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace twostar::tool_test
