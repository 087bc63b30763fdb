#pragma once
// Reading the reference files under testdata/: the folder (KORVEX_TEST_DATA
// overrides the source tree's copy the build names) and their
// "name t v1 v2 ..." lines.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testdata {

// The test-data folder `sub`.
inline std::filesystem::path Folder(const char* sub)
{
    if (const char* env = std::getenv("KORVEX_TEST_DATA")) return std::filesystem::path(env) / sub;
    return std::filesystem::path(KORVEX_TEST_DATA_DIR) / sub;
}

// Calls onLine with a C-locale stream over each line of the file that is neither
// empty nor a '#' comment; a missing file fails the test.
template <class OnLine>
void ForEachLine(const std::filesystem::path& file, OnLine onLine)
{
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << "missing " << file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        onLine(fields);
    }
}

// A time and the values at it.
struct Reference {
    double t;
    std::vector<double> values;
};

// The time and the values to the end of the line.
inline Reference ReadReference(std::istream& fields)
{
    Reference r{};
    fields >> r.t;
    for (double v; fields >> v;) r.values.push_back(v);
    return r;
}

}  // namespace testdata
