#pragma once
// Where one of the driver's outputs goes: standard output, a device or
// FIFO written directly, or a regular file (or a name not yet taken)
// written into a temporary file beside it that replaces it only when
// complete, so a failed write never leaves half a file under its name.
// Replacing keeps what a plain open would keep (platform/atomicfile.h): a
// file the user may not write is refused, and its links, owner, group and
// mode stay.

#include <cstdio>
#include <string>

#include "platform/atomicfile.h"

class OutputTarget {
public:
    OutputTarget() = default;
    ~OutputTarget() { Discard(); }
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Opens the target: the stream `standardOutput` when one is given (the
    // file is then standard output, standardstreams.h), else the file. A
    // FIFO waits for its reader until a stop signal comes. False with the
    // reason (naming the file, after `what` when given: "the plot") in
    // `error`. With `keepUntilWritten`, a file written in place (in a
    // folder that takes no new file) keeps its old text until BeginWriting.
    bool Open(const std::string& file, std::FILE* standardOutput, std::string& error, const std::string& what = "",
              bool keepUntilWritten = false);
    // Before the first byte through Stream(): empties a file kept until
    // written (WrittenPath() opened anew with "w" empties it too). False
    // with the reason in `error`.
    bool BeginWriting(std::string& error);
    std::FILE* Stream() const { return stream_; }
    // The file the writing really goes to: the temporary file when
    // replacing, else the target itself (empty for standard output).
    const std::string& WrittenPath() const;
    // Whether the target is replaced whole (a regular file or a new name).
    bool Replacing() const { return atomic_.Stream() != nullptr; }
    // "standard output" or the file's name in quotes (after what it is), for
    // messages.
    std::string Shown() const;
    // Flushes and closes (or, for standard output, flushes), every step
    // checked, and puts a replacing file in place; false with the reason in
    // `error`, the target then as it was before (a direct target keeps what
    // reached it).
    bool Close(std::string& error);
    // Gives up: a replacing file's temporary is removed.
    void Discard();

private:
    // The platform's text of a failure without the file's name before it.
    std::string Reason(const std::string& error) const;

    std::string file_;
    std::string what_;
    std::FILE* stream_ = nullptr;
    bool direct_ = false;  // a device, a FIFO or standard output
    bool standard_ = false;
    platform::AtomicFile atomic_;
};
