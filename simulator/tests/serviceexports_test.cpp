// The small exports: file tests on a temporary folder, the profile, the
// progress bar's pixels, and the scrambler (round trips over random bytes,
// a hand-computed vector, refusals).

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/draw/rasterimage.h"
#include "platform/draw/screen.h"
#include "platform/draw/windowsurface.h"
#include "platform/windows.h"
#include "simulator/model/serviceexports.h"
#include "simulator/model/textscrambler.h"
#include "simulatortest.h"

namespace {

// Each row of the table holds the answers for one path. The exists column serves two functions,
// and the readable column also serves the writable test, since the test makes the folder and the
// file itself with write permission.
TEST(ServiceExports, FileTests)
{
    // The process id keeps two runs at the same time out of each other's folder.
    const std::string folder = ::testing::TempDir() + "kvx_filetests_" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/plain.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("x", f);
    std::fclose(f);
    const std::string missing = folder + "/missing";
    const struct {
        std::string path;
        int exists, directory, readable;
    } cases[] = {{folder, 1, 1, 1}, {file, 1, 0, 1}, {missing, 0, 0, 0}, {"", 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MyFileExists(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(MyFileOrDirectoryExists(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(MyDirectoryExists(c.path.c_str()), c.directory) << c.path;
        EXPECT_EQ(MyFileIsReadable(c.path.c_str()), c.readable) << c.path;
        EXPECT_EQ(MyFileIsWritable(c.path.c_str()), c.readable) << c.path;
    }
    // A null path gets the same answer as the empty one in the table.
    EXPECT_EQ(MyFileExists(nullptr), 0);
    ::chmod(file.c_str(), 0400);
    // Root may write whatever the permission bits say, so mode 0400 can only be tested as another
    // user.
    if (::geteuid() != 0) {
        EXPECT_EQ(MyFileIsWritable(file.c_str()), 0);
    }
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
}

TEST(ServiceExports, ProfileRoundTrip)
{
    const platform::ScopedPrivateProfile profile("serviceexports");
    // The default 17 comes back only while the key is unset, so this read has to stand before the
    // write of -3.
    EXPECT_EQ(GetRegistryInt("Services Test", "n", 17), 17);
    EXPECT_EQ(SetRegistryInt("Services Test", "n", -3), 1);
    EXPECT_EQ(GetRegistryInt("Services Test", "n", 17), -3);
    EXPECT_STREQ(GetRegistryString("Services Test", "s", "none"), "none");
    // Storing 9000 characters succeeds, but reading gives back only the first 8191 of them.
    const std::string longText(9000, 'a');
    EXPECT_EQ(SetRegistryString("Services Test", "s", longText.c_str()), 1);
    EXPECT_EQ(std::string(GetRegistryString("Services Test", "s", "")), std::string(8191, 'a'));
    // A value with a line break and a null section are both refused with 0.
    EXPECT_EQ(SetRegistryString("Services Test", "bad", "two\nlines"), 0);
    EXPECT_EQ(SetRegistryInt(nullptr, "n", 1), 0);
}

TEST(ServiceExports, ProgressBarPixels)
{
    platform::WindowDesc desc;
    desc.className = "progress";
    desc.rect = {0, 0, 300, 60};
    const platform::HWND window = platform::CreateWindow(desc);
    ASSERT_NE(window, 0u);
    // The bar spans x 100..270 and y 38..52 of a 300 x 60 client area.
    const draw::COLORREF blue = draw::RGB(0, 0, 128), face = draw::GetSysColor(draw::COLOR_BTNFACE);
    // The surface is fetched anew at each call, so a pixel shows what the last ShowProgressBar
    // left.
    auto pixel = [&](int x, int y) { return draw::GetWindowSurface(window)->Pixel(x, y); };
    ShowProgressBar(window, 0);
    // The frame lies two pixels outside the bar: 100 - 2 = 98 on the left and 52 + 2 = 54 at the
    // bottom.
    EXPECT_EQ(pixel(98, 40), draw::GetSysColor(draw::COLOR_BTNSHADOW));  // the frame's left edge
    EXPECT_EQ(pixel(150, 54), draw::GetSysColor(draw::COLOR_BTNHIGHLIGHT));  // its bottom edge
    EXPECT_NE(pixel(100, 40), blue);
    ShowProgressBar(window, 50);
    EXPECT_EQ(pixel(100, 40), blue);
    // Half of the 170 pixels is 85, so blue fills x 100 to 184 and 185 is the first column without
    // it. Row 52 still belongs to the bar.
    EXPECT_EQ(pixel(184, 52), blue);
    EXPECT_NE(pixel(185, 40), blue);
    ShowProgressBar(window, 100);
    // The full bar ends at 100 + 170 = 270, which is itself no longer blue.
    EXPECT_EQ(pixel(269, 40), blue);
    EXPECT_NE(pixel(270, 40), blue);
    // -1 wipes the frame as well as the bar: columns 98 and 272 lie outside the bar and must also
    // show the face colour.
    ShowProgressBar(window, -1);
    for (int x : {98, 100, 269, 272}) EXPECT_EQ(pixel(x, 40), face) << x;
    ShowProgressBar(window, 101);  // draws nothing
    EXPECT_EQ(pixel(100, 40), face);
    ShowProgressBar(0, 50);
    platform::DestroyWindow(window);
}

TEST(TextScrambler, RoundTripsAndRefusals)
{
    EXPECT_EQ(Deedee("A", 0), nullptr);
    const char* one = Deedee("A", kScrambleGuard);
    ASSERT_NE(one, nullptr);
    // Two characters of tag, two hex digits for the one letter and two places for the step make
    // six.
    EXPECT_EQ(std::string(one).size(), 6u);
    EXPECT_EQ(std::string(one).substr(0, 2), "53");
    EXPECT_EQ(Dexter(one, kScrambleGuard), nullptr);  // the other guard
    // The temporary copy lives until the check is done, and keeps Dexter's input apart from the
    // memory Deedee returned.
    EXPECT_STREQ(Dexter(std::string(one).c_str(), kUnscrambleGuard), "A");

    // Hand-computed with step 3 and the offset 0x2D: 'A' (65) + 3 + 45 =
    // 113 = 0x71; 0xFF + 6 + 45 wraps to 50 = 0x32; the step is " 3".
    EXPECT_EQ(ScrambleText("A\xff", 3), "537132 3");
    std::string text;
    ASSERT_TRUE(UnscrambleText("537132 3", text));
    EXPECT_EQ(text, "A\xff");

    // The fixed seed makes a failing trial number fail again on the next run.
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        std::string plain(random() % 300, ' ');
        // Bytes run from 1 to 255; zero is left out because it would end a C string. The length
        // may be 0, so empty text is tried too.
        for (char& c : plain) c = static_cast<char>(1 + random() % 255);
        const int step = 1 + static_cast<int>(random() % 111);
        ASSERT_TRUE(UnscrambleText(ScrambleText(plain, step), text));
        ASSERT_EQ(text, plain) << trial;
    }
    // In turn: no text, a tag without a step, an odd length, tag 54, digits that are not hex, and
    // a trailing blank that makes the length odd.
    for (const char* bad : {"", "53", "531", "54 1 1", "53zz 1", "53 1 1 "}) {
        EXPECT_FALSE(UnscrambleText(bad, text)) << bad;
        EXPECT_EQ(Dexter(bad, kUnscrambleGuard), nullptr) << bad;
    }
    // Tags 0x63 and 0 key by position plus step.
    ASSERT_TRUE(UnscrambleText("63" "70" " 3", text));  // 0x70 - (0 + 3 + 45) = 64
    EXPECT_EQ(text, "@");
}

}  // namespace
