#pragma once
// While the object lives (or until Lift), the files this process writes may
// grow to the given size only: a write beyond fails with EFBIG, as a full
// disk fails one with ENOSPC. SIGXFSZ is ignored meanwhile, so the write
// fails instead of ending the process.

#include <sys/resource.h>

#include <csignal>

namespace platform {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        if (!active_) std::signal(SIGXFSZ, previous_);
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Active() const { return active_; }
    void Lift()
    {
        if (!active_) return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
        active_ = false;
    }

private:
    struct rlimit old_ {};
    void (*previous_)(int) = SIG_DFL;
    bool active_ = false;
};

}  // namespace platform
