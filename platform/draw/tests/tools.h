#pragma once
// Running the independent checking tools (poppler-utils, converters) from
// tests. A missing tool, or one that prints nothing, fails the test with the
// Debian package to install (scripts/install-deps installs them all).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace draw::testing {

inline bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Success when the tool is on PATH; else a failure naming its package.
inline ::testing::AssertionResult ToolInstalled(const char* name, const char* package)
{
    if (HaveTool(name)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " is not installed: install the Debian package " << package
                                         << " (scripts/install-deps)";
}

// Success when a tool's output is not empty; else a failure naming what the
// tool needs.
inline ::testing::AssertionResult ToolProduced(const std::string& output, const char* name, const char* packages)
{
    if (!output.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " produced nothing: it needs the Debian packages " << packages
                                         << " (scripts/install-deps)";
}

// Runs a command and returns its standard output.
inline std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

}  // namespace draw::testing
