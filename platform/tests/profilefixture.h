/*
 * Small file helpers support a GoogleTest fixture that points KORVEX_PROFILE at a path in a fresh
 * temporary folder. SetUp sets the variable before it reloads the profile, and only then installs
 * its warning sink. TearDown puts the former sink back before the folder goes.
 */
#pragma once
// The fixture of the profile's tests: a profile file of the test's own, in
// a folder of its own that is removed afterwards, and the warnings its
// reader gives, kept rather than printed.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/tests/testenv.h"

namespace platform {

inline std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

inline void RemoveTree(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link to a folder is unlinked itself and the folder's
    // contents stay.
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        for (const std::string& name : FolderEntries(path)) RemoveTree(path + "/" + name);
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards
        // holds the real folder name.
        std::string pattern = TemporaryFolder() + "/kvxprofile.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/profile.ini";
        env_.Set(path_);
        ReloadProfile();
        // The sink captures this, so it must not outlast the fixture.
        previous_ = SetProfileWarningSink([this](const std::string& w) { warnings_.push_back(w); });
    }
    void TearDown() override
    {
        SetProfileWarningSink(previous_);
        RemoveTree(folder_);
    }

    ScopedEnv env_{"KORVEX_PROFILE", nullptr};
    std::string folder_;
    std::string path_;
    ProfileWarningSink previous_;
    std::vector<std::string> warnings_;
};

}  // namespace platform
