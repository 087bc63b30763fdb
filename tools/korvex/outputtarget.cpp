#include "tools/korvex/outputtarget.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/trace.h"
#include "tools/korvex/runwait.h"

namespace {

// Opens a device or FIFO for writing. A FIFO's open waits for its reader;
// a stop signal ends the wait (null, errno EINTR), as it ends a run. (After
// a signal that stopped the run the wait goes on: the next signal ends the
// program.)
std::FILE* OpenDirect(const std::string& file)
{
    const bool stoppedBefore = CaughtStopSignal() != 0;
    bool waiting = false;
    for (;;) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            std::FILE* out = ::fdopen(fd, "w");
            if (!out) ::close(fd);
            return out;
        }
        // ENXIO: a FIFO that nobody reads yet.
        if (errno != ENXIO) return nullptr;
        if (!waiting) platform::Trace("output: waiting for the reader of a FIFO");
        waiting = true;
        if (!stoppedBefore && CaughtStopSignal()) {
            errno = EINTR;
            return nullptr;
        }
        ::usleep(20000);
    }
}

}  // namespace

bool OutputTarget::Open(const std::string& file, std::FILE* standardOutput, std::string& error, const std::string& what,
                        bool keepUntilWritten)
{
    Discard();
    error.clear();
    file_ = file;
    what_ = what;
    standard_ = standardOutput != nullptr;
    if (standard_) {
        stream_ = standardOutput;
        direct_ = true;
        return true;
    }
    struct stat info;
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            error = Shown() + " is a folder";
            return false;
        }
        // A device or a FIFO cannot be replaced: it is written as it is.
        stream_ = OpenDirect(file);
        if (!stream_) {
            error = "cannot write " + Shown() + ": " + std::strerror(errno);
            return false;
        }
        direct_ = true;
        return true;
    }
    // A new file gets the mode any program's new file gets.
    std::string why;
    if (!atomic_.Open(file, why, 0666, true, keepUntilWritten)) {
        error = "cannot write " + Shown() + ": " + Reason(why);
        return false;
    }
    stream_ = atomic_.Stream();
    direct_ = false;
    return true;
}

bool OutputTarget::BeginWriting(std::string& error)
{
    std::string why;
    if (direct_ || atomic_.BeginWriting(why)) return true;
    error = "cannot write " + Shown() + ": " + Reason(why);
    return false;
}

const std::string& OutputTarget::WrittenPath() const { return direct_ ? file_ : atomic_.WrittenPath(); }

std::string OutputTarget::Shown() const
{
    if (standard_) return "standard output";
    return (what_.empty() ? "" : what_ + " ") + "\"" + file_ + "\"";
}

std::string OutputTarget::Reason(const std::string& error) const
{
    // The file's own name is said once, by the caller's message.
    const std::string named = "cannot write \"" + file_ + "\": ";
    return error.rfind(named, 0) == 0 ? error.substr(named.size()) : error;
}

bool OutputTarget::Close(std::string& error)
{
    error.clear();
    if (!stream_) {
        error = "cannot write " + Shown() + ": it is not open";
        return false;
    }
    std::FILE* out = stream_;
    stream_ = nullptr;
    if (!direct_) {
        std::string why;
        const bool ok = atomic_.Commit(why);
        if (!ok) error = "cannot write " + Shown() + ": " + Reason(why);
        return ok;
    }
    errno = 0;
    bool ok = std::fflush(out) == 0 && !std::ferror(out);
    int code = errno;
    if (!standard_ && std::fclose(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) error = "cannot write " + Shown() + ": " + std::strerror(code ? code : EIO);
    return ok;
}

void OutputTarget::Discard()
{
    if (!direct_ && atomic_.Stream()) {
        atomic_.Discard();
    } else if (direct_ && stream_ && !standard_) {
        std::fclose(stream_);
    }
    stream_ = nullptr;
}
