#pragma once
// Saves of a weight file that cannot succeed, as one table for the network
// plug-ins' tests: a folder that does not exist, and a full disk (a
// file-size limit fails a write as a full disk does) over an older file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/tests/filesizelimit.h"

namespace network {

struct FailedSave {
    const char* name;
    bool fullDisk;       // else the file's folder is missing
    const char* reason;  // as the message gives it
};

inline const FailedSave kFailedSaves[] = {
    {"NoSuchFolder", false, "No such file or directory"},
    {"FullDisk", true, "File too large"},
};

// The file a case saves to, in a folder of its own below `base`: in a
// folder that does not exist, or replacing an older file.
class FailedSaveSituation {
public:
    FailedSaveSituation(const FailedSave& c, const std::string& base)
        : folder_(base + "_" + c.name), replaces_(c.fullDisk)
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = folder_ + (replaces_ ? "/saved.wgt" : "/missing/saved.wgt");
        if (replaces_) std::ofstream(path_) << kOld;
    }
    ~FailedSaveSituation() { std::filesystem::remove_all(folder_); }
    FailedSaveSituation(const FailedSaveSituation&) = delete;
    FailedSaveSituation& operator=(const FailedSaveSituation&) = delete;

    const std::string& Path() const { return path_; }
    // Whether an older file is there (the save dialog asks to replace it).
    bool Replaces() const { return replaces_; }
    // The older file whole, and nothing else in the folder.
    void ExpectKept() const
    {
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            ++entries;
            EXPECT_EQ(entry.path().string(), path_);
        }
        EXPECT_EQ(entries, replaces_ ? 1u : 0u);
        if (replaces_) {
            std::ifstream in(path_);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), kOld);
        }
    }

private:
    static constexpr const char* kOld = "old";
    std::string folder_, path_;
    bool replaces_;
};

// While it lives, files may grow to 8 bytes when the case is a full disk.
class FailedSaveLimit {
public:
    explicit FailedSaveLimit(const FailedSave& c)
    {
        if (c.fullDisk) limit_.emplace(8);
    }

private:
    std::optional<platform::FileSizeLimit> limit_;
};

}  // namespace network
