// The driver's CSV buffer: the text of every number, lines longer than the
// buffer, and a stream that refuses the text.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "tools/korvex/csvwriter.h"

namespace {

// The text the writer gives the stream, with a buffer of bufferSize bytes.
template <typename Fill>
std::string Written(std::size_t bufferSize, Fill fill)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    bool ok = false;
    {
        CsvWriter csv(out, bufferSize);
        ok = fill(csv) && csv.Drain();
    }
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    EXPECT_TRUE(ok);
    return result;
}

TEST(CsvWriter, NumbersInTheirShortestExactForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.9999990000335408, "0.9999990000335408"},
        {-0.0019998991700415835, "-0.0019998991700415835"},
        {4.1666666666666674e-14, "4.1666666666666674e-14"},
        {1e21, "1e+21"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(64, [&](CsvWriter& csv) { return csv.Number(c.value); }), c.text) << c.text;
}

TEST(CsvWriter, LinesLongerThanTheBufferArriveWhole)
{
    std::string expected;
    const std::string name(150, 'x');
    expected += name + "\n";
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 7; ++c) expected += (c ? "," : "") + std::to_string(r * 7 + c) + ".25";
        expected += '\n';
    }
    const std::string text = Written(64, [&](CsvWriter& csv) {
        csv.Text(name);
        csv.Char('\n');
        for (int r = 0; r < 200; ++r) {
            for (int c = 0; c < 7; ++c) {
                if (c) csv.Char(',');
                csv.Number(r * 7 + c + 0.25);
            }
            if (!csv.Char('\n')) return false;
        }
        return true;
    });
    EXPECT_EQ(text, expected);
}

TEST(CsvWriter, AFullDeviceIsAFailure)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    errno = 0;
    bool ok = true;
    {
        CsvWriter csv(full, 64);
        for (int i = 0; i < 100 && ok; ++i) ok = csv.Number(i + 0.5) && csv.Char(',');
        ok = ok && csv.Drain();
        // Once failed, it stays failed.
        EXPECT_FALSE(csv.Text("more") && csv.Drain());
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(errno, ENOSPC);
    std::fclose(full);
}

}  // namespace
