// Output that appears whole or not at all, one file or a set of them.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace twostar::cli {

struct OutputFile {
    std::string path;
    std::string_view content;
};

// Writes every file to a temporary one in its folder and syncs it; only when
// all are written are they renamed into place, and then their folders are
// synced. A failure, or SIGINT, SIGTERM or SIGHUP on the way, removes the
// temporaries and leaves every earlier file as it was. Throws IoFailure
// naming the file that failed and the system's reason.
//
// For tests of an interruption: with TWOSTAR_TEST_WRITE_PAUSE_SECONDS set,
// the writer waits that long with all temporaries written, before renaming.
void writeOutputs(std::span<const OutputFile> files);

// One file the same way; "-" writes to standard output.
void writeOutput(const std::string &path, std::string_view content);

// Both write a path that names a device or a pipe (/dev/null) in place, and
// through a symbolic link they replace the file it names, not the link.

class TemporarySet;

// One file written as it is made, for outputs of any length (a batch's
// results), whole or not at all as above: its temporary is renamed into
// place by commit(), and removed when it is destroyed without one or on
// SIGINT, SIGTERM or SIGHUP. "-" writes to standard output as it goes.
class OutputStream {
public:
    explicit OutputStream(const std::string &path);
    ~OutputStream();
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;

    void write(std::string_view text);
    void commit();

private:
    void flush();

    std::string path_;
    std::unique_ptr<TemporarySet> temporary_;  // none when written in place
    int fd_;
    std::string buffer_;
};

// The extension of a file name in lower case, with its dot: ".png"; empty without one.
std::string extensionOf(const std::string &path);

}  // namespace twostar::cli
