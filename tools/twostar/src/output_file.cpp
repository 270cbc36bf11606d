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
    errno = 0;
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::filesystem::path folderOf(const std::filesystem::path &target) {
    return target.has_parent_path() ? target.parent_path() : ".";
}

// As many symbolic links as the system follows in one path.
constexpr int kMostLinksFollowed = 40;

// The file a path names at the end of its symbolic links, whether or not it
// exists yet: that file is replaced, not the link.
std::filesystem::path fileBehindLinks(std::filesystem::path path) {
    std::error_code error;
    for (int i = 0; i < kMostLinksFollowed && std::filesystem::is_symlink(path, error); ++i) {
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// A device or a pipe (-o /dev/null) is written in place: a file renamed over it would replace it.
bool writtenInPlace(const std::string &path) {
    struct stat existing {};
    return ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode);
}

int openInPlace(const std::string &path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) fail(path, errno);
    return fd;
}

void closeOrFail(int fd, const std::string &path) {
    if (::close(fd) != 0) fail(path, errno);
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

}  // namespace

// The temporaries of one set, removed unless every file was renamed into place.
class TemporarySet {
public:
    TemporarySet() { installCleanup(); }
    TemporarySet(const TemporarySet &) = delete;
    TemporarySet &operator=(const TemporarySet &) = delete;
    ~TemporarySet() {
        const SignalsHeld held;
        for (const Staged &s : staged_) {
            if (s.slot->used) ::unlink(s.slot->path);
            s.slot->used = 0;
        }
    }

    // A new empty file beside the file path names, readable as a file made by the user would be;
    // returns its descriptor.
    int create(const std::string &path) {
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) fail(path, EISDIR);
        const std::filesystem::path target = fileBehindLinks(path);
        const std::string pattern = (folderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
        if (pattern.size() >= PATH_MAX) fail(path, ENAMETOOLONG);
        const SignalsHeld held;
        TemporarySlot *slot = freeSlot();
        if (!slot) fail(path, EMFILE);
        std::memcpy(slot->path, pattern.c_str(), pattern.size() + 1);
        const int fd = ::mkostemp(slot->path, O_CLOEXEC);
        if (fd < 0) fail(path, errno);
        slot->used = 1;
        staged_.push_back({slot, path, target});
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return fd;
    }

    // Syncs a temporary's content and closes it.
    static void finish(int fd, const std::string &path) {
        const bool synced = ::fsync(fd) == 0;
        const int error = errno;
        closeOrFail(fd, path);
        if (!synced) fail(path, error);
    }

    // Renames each temporary into place, in the order they were made; throws
    // at the first that fails. Then syncs their folders.
    void renameAll() {
        {
            const SignalsHeld held;
            for (const Staged &s : staged_) {
                if (std::rename(s.slot->path, s.target.c_str()) != 0) fail(s.path, errno);
                s.slot->used = 0;
            }
        }
        std::set<std::filesystem::path> folders;
        for (const Staged &s : staged_) folders.insert(folderOf(s.target));
        for (const std::filesystem::path &folder : folders) syncFolder(folder);
    }

private:
    struct Staged {
        TemporarySlot *slot;
        std::string path;              // as given, for messages
        std::filesystem::path target;  // the file renamed over
    };

    static TemporarySlot *freeSlot() {
        for (TemporarySlot &slot : temporaries)
            if (!slot.used) return &slot;
        return nullptr;
    }

    std::vector<Staged> staged_;
};

namespace {

void writeOrFail(int fd, std::string_view content, const std::string &path) {
    if (!writeAll(fd, content)) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        fail(path, error);
    }
}

void pauseForTests() {
    if (const char *seconds = std::getenv(kPauseVariable)) ::sleep(static_cast<unsigned>(std::atoi(seconds)));
}

}  // namespace

void writeOutputs(std::span<const OutputFile> files) {
    TemporarySet set;
    std::vector<const OutputFile *> inPlace;
    for (const OutputFile &file : files) {
        if (writtenInPlace(file.path)) {
            inPlace.push_back(&file);
            continue;
        }
        const int fd = set.create(file.path);
        writeOrFail(fd, file.content, file.path);
        TemporarySet::finish(fd, file.path);
    }
    pauseForTests();
    set.renameAll();
    for (const OutputFile *file : inPlace) {
        const int fd = openInPlace(file->path);
        writeOrFail(fd, file->content, file->path);
        closeOrFail(fd, file->path);
    }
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

namespace {

// Written out once this much has gathered.
constexpr std::size_t kStreamBufferBytes = 1 << 16;

}  // namespace

OutputStream::OutputStream(const std::string &path) : path_(path), fd_(STDOUT_FILENO) {
    if (path == "-") return;
    if (writtenInPlace(path)) {
        fd_ = openInPlace(path);
        return;
    }
    temporary_ = std::make_unique<TemporarySet>();
    fd_ = temporary_->create(path);
}

OutputStream::~OutputStream() {
    if (fd_ != STDOUT_FILENO && fd_ >= 0) ::close(fd_);
}

void OutputStream::write(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kStreamBufferBytes) flush();
}

void OutputStream::flush() {
    if (path_ == "-") {
        std::cout << buffer_ << std::flush;
        if (!std::cout) throw IoFailure("standard output cannot be written");
    } else if (!writeAll(fd_, buffer_)) {
        fail(path_, errno ? errno : EIO);
    }
    buffer_.clear();
}

void OutputStream::commit() {
    flush();
    if (fd_ == STDOUT_FILENO) return;
    const int fd = fd_;
    fd_ = -1;
    if (!temporary_) return closeOrFail(fd, path_);
    TemporarySet::finish(fd, path_);
    pauseForTests();
    temporary_->renameAll();
}

std::string extensionOf(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace twostar::cli
