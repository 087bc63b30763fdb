#pragma once
// For tests: the process switched to a locale with a decimal comma
// (de_DE.UTF-8), both the C library's locale and the C++ global one, while
// the scope lasts, to show that numbers keep their "C" form. When the
// system has no such locale (scripts/install-deps generates it), one is
// made once with localedef in a private folder named by LOCPATH; when that
// fails too, Available() is false and the test should skip.

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>

#include <unistd.h>

namespace platform {

class CommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    CommaLocale() : previousC_(std::setlocale(LC_ALL, nullptr)), previousCpp_(std::locale())
    {
        if (!std::setlocale(LC_ALL, kName) && !(MadePrivately() && std::setlocale(LC_ALL, kName))) return;
        try {
            std::locale::global(std::locale(kName));
        } catch (const std::exception&) {
            std::setlocale(LC_ALL, previousC_.c_str());
            return;
        }
        available_ = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~CommaLocale()
    {
        std::locale::global(previousCpp_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Available() const { return available_; }

private:
    // Once per process: the locale compiled into a private folder.
    static bool MadePrivately()
    {
        static const bool made = [] {
            const char* tmp = std::getenv("TMPDIR");
            const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvx-locale-" + std::to_string(::getpid());
            const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/" + kName + "' >/dev/null 2>&1";
            if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0 || std::system(command.c_str()) != 0) return false;
            return ::setenv("LOCPATH", folder.c_str(), 1) == 0;
        }();
        return made;
    }

    std::string previousC_;
    std::locale previousCpp_;
    bool available_ = false;
};

}  // namespace platform
