#pragma once
// Puts a locale with a decimal comma in force for the whole process while the
// object lives, so that tests can show that numbers are still formatted and
// parsed in the "C" locale. An installed locale is used when there is one;
// otherwise one is compiled from the system's locale sources with localedef
// into a private folder named by LOCPATH. Active() is false when neither
// works.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

extern char** environ;

namespace platform {

class CommaLocale {
public:
    explicit CommaLocale(int category = LC_ALL) : category_(category)
    {
        previous_ = std::setlocale(category_, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
            if (Use(name)) return;
        if (Compile() && Use("de_DE.UTF-8")) return;
        Restore();
    }
    ~CommaLocale()
    {
        Restore();
        if (!folder_.empty()) {
            ::unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active_; }

private:
    bool Use(const char* name)
    {
        if (!std::setlocale(category_, name)) return false;
        std::setlocale(LC_NUMERIC, name);
        active_ = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        return active_;
    }

    void Restore()
    {
        std::setlocale(category_, previous_.c_str());
        std::setlocale(LC_NUMERIC, previous_.c_str());
    }

    bool Compile()
    {
        if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return false;
        folder_ = (std::filesystem::temp_directory_path() / ("kvx-locale-" + std::to_string(::getpid()))).string();
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        std::string target = folder_ + "/de_DE.UTF-8";
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t child = 0;
        if (::posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            return false;
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return false;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        return true;
    }

    int category_;
    std::string previous_;
    std::string folder_;
    bool active_ = false;
};

}  // namespace platform
