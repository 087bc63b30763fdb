/*
 * Converts stored names by their text alone and works out base folders from the environment, read
 * again at each call. A variable set to nothing counts as unset. An empty home passes up through
 * XdgFolder to its callers, which then add no suffix, so no path under the root arises by mistake.
 */
#include "platform/paths.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string ToNativePath(const char* storedName)
{
    std::string path = storedName ? storedName : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

int DrivePrefixLength(const char* storedName)
{
    if (!storedName) return 0;
    char c = storedName[0];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The second character is read only after a letter, so an empty name stops at its NUL.
    return letter && storedName[1] == ':' ? 2 : 0;
}

bool IsAbsoluteStoredPath(const char* storedName)
{
    if (!storedName) return false;
    // "c:x" counts as absolute too, even without a separator after the drive.
    return IsPathSeparator(storedName[0]) || DrivePrefixLength(storedName) > 0;
}

std::string TemporaryFolder()
{
    std::string folder = EnvValue("TMPDIR");
    return folder.empty() ? std::string("/tmp") : folder;
}

std::string HomeFolder()
{
    std::string home = EnvValue("HOME");
    if (!home.empty()) return home;
    struct passwd record;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found null, hence both tests. pw_dir points into
    // buffer, so it is copied on return.
    if (::getpwuid_r(::getuid(), &record, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

std::string XdgFolder(const char* variable, const char* underHome)
{
    // A relative value is no folder of the base directories: it is ignored.
    std::string folder = EnvValue(variable);
    if (!folder.empty() && folder.front() == '/') return folder;
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    return home + underHome;
}

std::string WindowsFolder()
{
    std::string folder = EnvValue("KORVEX_WINDOWS_FOLDER");
    if (!folder.empty()) return folder;
    std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
    return config.empty() ? config : config + "/Korvex";
}

std::string StateFolder()
{
    std::string state = XdgFolder("XDG_STATE_HOME", "/.local/state");
    return state.empty() ? state : state + "/korvex";
}

}  // namespace platform
