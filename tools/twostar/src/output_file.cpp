#include "output_file.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failures.h"

namespace twostar::cli {

namespace {

constexpr const char *kPauseVariable = "TWOSTAR_TEST_WRITE_PAUSE_SECONDS";
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporaries that exist now, for the signal handler: fixed storage it
// can read without allocating or locking. A command writes a handful of files.
struct TemporarySlot {
    char path[PATH_MAX];
    volatile std::sig_atomic_t used;
};
std::array<TemporarySlot, 16> temporaries;

extern "C" void removeTemporariesAndDie(int signal) {
    for (TemporarySlot &slot : temporaries)
        if (slot.used) ::unlink(slot.path);
    // The handler was reset to the default on entry: the signal ends the process once this returns.
    ::raise(signal);
}

// Installed once, before the first temporary; a signal the process ignores stays ignored.
void installCleanup() {
    static const bool installed = [] {
        for (int signal : kCleanedSignals) {
            struct sigaction previous {};
            ::sigaction(signal, nullptr, &previous);
            if (previous.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = removeTemporariesAndDie;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// Holds off the cleaned signals while the temporaries change hands: a signal
// between creating a file and noting it, or in the middle of the renames,
// would leave a temporary or half a set.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kCleanedSignals) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t previous_;
};

[[noreturn]] void fail(const std::string &path, int error) {
    throw IoFailure(path + ": cannot be written: " + std::strerror(error));
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::filesystem::path folderOf(const std::string &path) {
    const std::filesystem::path target(path);
    return target.has_parent_path() ? target.parent_path() : ".";
}

// The temporaries of one set, removed unless every file was renamed into place.
class TemporarySet {
public:
    TemporarySet() = default;
    TemporarySet(const TemporarySet &) = delete;
    TemporarySet &operator=(const TemporarySet &) = delete;
    ~TemporarySet() {
        const SignalsHeld held;
        for (TemporarySlot *slot : slots_) {
            if (slot->used) ::unlink(slot->path);
            slot->used = 0;
        }
    }

    // A new empty file beside path, readable as a file made by the user would be; returns its descriptor.
    int create(const std::string &path) {
        const std::string pattern =
            (folderOf(path) / ("." + std::filesystem::path(path).filename().string() + ".XXXXXX")).string();
        if (pattern.size() >= PATH_MAX) fail(path, ENAMETOOLONG);
        const SignalsHeld held;
        TemporarySlot *slot = freeSlot();
        if (!slot) fail(path, EMFILE);
        std::memcpy(slot->path, pattern.c_str(), pattern.size() + 1);
        const int fd = ::mkostemp(slot->path, O_CLOEXEC);
        if (fd < 0) fail(path, errno);
        slot->used = 1;
        slots_.push_back(slot);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return fd;
    }

    // Renames each temporary to its path, in order; throws at the first that fails.
    void renameTo(std::span<const OutputFile> files) {
        const SignalsHeld held;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (std::rename(slots_[i]->path, files[i].path.c_str()) != 0) fail(files[i].path, errno);
            slots_[i]->used = 0;
        }
    }

private:
    static TemporarySlot *freeSlot() {
        for (TemporarySlot &slot : temporaries)
            if (!slot.used) return &slot;
        return nullptr;
    }

    std::vector<TemporarySlot *> slots_;
};

void writeTemporary(TemporarySet &set, const OutputFile &file) {
    struct stat existing {};
    if (::stat(file.path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) fail(file.path, EISDIR);
    const int fd = set.create(file.path);
    const bool written = writeAll(fd, file.content) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) fail(file.path, written ? errno : writeError);
}

// The renames reach the disk with their folder's entries; a file system that
// cannot sync a folder (EINVAL) keeps them as safely as it can.
void syncFolder(const std::filesystem::path &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(folder.string(), errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced) fail(folder.string(), error);
}

void pauseForTests() {
    if (const char *seconds = std::getenv(kPauseVariable)) ::sleep(static_cast<unsigned>(std::atoi(seconds)));
}

}  // namespace

void writeOutputs(std::span<const OutputFile> files) {
    installCleanup();
    TemporarySet set;
    for (const OutputFile &file : files) writeTemporary(set, file);
    pauseForTests();
    set.renameTo(files);
    std::set<std::filesystem::path> folders;
    for (const OutputFile &file : files) folders.insert(folderOf(file.path));
    for (const std::filesystem::path &folder : folders) syncFolder(folder);
}

void writeOutput(const std::string &path, std::string_view content) {
    if (path == "-") {
        std::cout << content << std::flush;
        if (!std::cout) throw IoFailure("standard output cannot be written");
        return;
    }
    const OutputFile file[] = {{path, content}};
    writeOutputs(file);
}

std::string extensionOf(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace twostar::cli
