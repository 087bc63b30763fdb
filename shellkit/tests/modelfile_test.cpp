// Model files with icon and information blocks: the bytes the writers put
// down, the blocks each writer keeps, the readers on older and malformed
// files, and the pixel layouts of the icon block.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "platform/draw/icons.h"
#include "platform/draw/rasterimage.h"
#include "platform/tests/filesizelimit.h"
#include "shellkit/modelfile.h"
#include "shellkit/modelicon.h"
#include "shellkit/tests/modelfileblocks.h"

namespace fs = std::filesystem;

namespace {

using modelfileblocks::GradientBlock24;
using modelfileblocks::Header;
using modelfileblocks::Word;

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(::testing::TempDir()) /
                  ("kvx_modelfile_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Text(const char* result) { return result ? result : "<null>"; }

    fs::path folder_;
};

TEST_F(ModelFileTest, WritersPutDownTheHeaderAndBlocksByteForByte)
{
    const std::string path = PathOf("new.kv");
    ASSERT_EQ(SaveModelToFile(path.c_str(), "model x;", 8), 1);
    EXPECT_EQ(Read(path), Header(3, 0, 0, 8) + "model x;");

    ASSERT_EQ(SaveModelInfoToFile(path.c_str(), "About it"), 1);
    EXPECT_EQ(Read(path), Header(3, 0, 8, 8) + "About it" + "model x;");

    const std::string icon = GradientBlock24();
    ASSERT_EQ(SaveModelIconsToFile(path.c_str(), 24, icon.data() + 4), 1);
    EXPECT_EQ(Read(path), Header(3, 3076, 8, 8) + icon + "About it" + "model x;");
    EXPECT_EQ(Read(path).size(), 16u + 3076 + 8 + 8);
}

TEST_F(ModelFileTest, EachWriterKeepsTheBlocksItDoesNotReplace)
{
    const std::string icon = GradientBlock24();
    const std::string path = Write("full.kv", Header(2, 3076, 4, 5) + icon + "info" + "model");

    ASSERT_EQ(SaveModelToFile(path.c_str(), "other", 5), 1);  // the version read is kept
    EXPECT_EQ(Read(path), Header(2, 3076, 4, 5) + icon + "info" + "other");
    ASSERT_EQ(SaveModelInfoToFile(path.c_str(), ""), 1);
    EXPECT_EQ(Read(path), Header(2, 3076, 0, 5) + icon + "other");
    const std::string icon16 = Word(16) + std::string(2048, '\x11');
    ASSERT_EQ(SaveModelIconsToFile(path.c_str(), 16, icon16.data() + 4), 1);
    EXPECT_EQ(Read(path), Header(2, 2052, 0, 5) + icon16 + "other");
}

// A save that fails says why (GetModelFileError), for each writer and
// each kind of failure, and keeps the old file; a save that succeeds
// clears the reason. (A save to a full disk once returned 0 with no
// reason.)
TEST_F(ModelFileTest, AFailedSaveSaysWhyAndKeepsTheOldFile)
{
    const std::string icon = GradientBlock24();
    const std::string big(100000, 'm');
    const std::string old = Header(3, 0, 0, 3) + "old";
    const std::string kept = Write("kept.kv", old);
    const std::string folder = PathOf("");
    const struct {
        const char* what;
        std::function<int()> save;
        const char* reason;  // a part of the reason
    } cases[] = {
        {"a model text on a full disk", [&] { return SaveModelToFile(kept.c_str(), big.data(), int(big.size())); },
         "File too large"},
        {"an information text on a full disk", [&] { return SaveModelInfoToFile(kept.c_str(), big.c_str()); },
         "File too large"},
        {"a folder", [&] { return SaveModelToFile(folder.c_str(), "m", 1); }, "not a regular file"},
        {"no name", [&] { return SaveModelIconsToFile("", 24, icon.data() + 4); }, "no file name"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SaveModelToFile(PathOf("fine.kv").c_str(), "m", 1), 1);
        EXPECT_STREQ(GetModelFileError(), "");
        platform::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(c.save(), 0) << c.what;
        limit.Lift();
        EXPECT_NE(std::string(GetModelFileError()).find(c.reason), std::string::npos)
            << c.what << ": " << GetModelFileError();
        EXPECT_EQ(Read(kept), old) << c.what;
    }
}

// A name of standard output on a pipe (`> /dev/stdout | ...`) is written
// there as a stream, with nothing to keep of an old file (it once failed
// with no word).
TEST_F(ModelFileTest, StandardOutputOnAPipeIsWrittenAsAStream)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(::dup2(pipeEnds[1], STDOUT_FILENO), 0);
    const int saved1 = SaveModelToFile("/dev/stdout", "model x;", 8);
    const std::string why = GetModelFileError();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(pipeEnds[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);
    EXPECT_EQ(saved1, 1) << why;
    EXPECT_EQ(got, Header(3, 0, 0, 8) + "model x;");
}

TEST_F(ModelFileTest, OlderFilesAreModelTextFromTheirFirstByte)
{
    const std::string text = "model old;\r\nequations x = 1;";
    const std::string path = Write("old.kv", text);
    EXPECT_EQ(Text(GetModelFromFile(path.c_str())), text);
    EXPECT_EQ(Text(GetModelFromFileNew(path.c_str())), text);
    EXPECT_EQ(GetModelInfoFromFile(path.c_str()), nullptr);
    KvxIcon a = 77, b = 78;
    EXPECT_EQ(GetModelIconsFromFile(path.c_str(), &a, &b), 0);
    EXPECT_EQ(a, 77u);

    // Saving information gives the old file a header; its text stays whole.
    ASSERT_EQ(SaveModelInfoToFile(path.c_str(), "note"), 1);
    EXPECT_EQ(Read(path), Header(3, 0, 4, static_cast<std::int32_t>(text.size())) + "note" + text);
    EXPECT_EQ(Text(GetModelFromFile(path.c_str())), text);

    // A file shorter than a version word is an older file too.
    EXPECT_EQ(Text(GetModelFromFile(Write("tiny.kv", "ab").c_str())), "ab");
}

TEST_F(ModelFileTest, ReadersFollowTheDeclaredSizes)
{
    const std::string path = Write("more.kv", Header(3, 0, 0, 3) + "abc" + "tail");
    // The first reader takes what follows the model block as model text, the
    // stream reader exactly the declared length.
    EXPECT_EQ(Text(GetModelFromFile(path.c_str())), "abctail");
    EXPECT_EQ(Text(GetModelFromFileNew(path.c_str())), "abc");
    EXPECT_EQ(Text(GetModelInfoFromFile(path.c_str())), "");
    // Each says where the bytes beyond the blocks begin.
    EXPECT_NE(std::string(GetModelFileError()).find("4 bytes follow its blocks, which end at byte 19"),
              std::string::npos)
        << GetModelFileError();

    // Sizes that run past the end: the file is refused by every reader,
    // naming the block that is cut (no half-read text is given as read).
    const std::string cut = Write("cut.kv", Header(3, 0, 0x7FFFFFFF, 0x7FFFFFFF) + "partial");
    EXPECT_EQ(GetModelInfoFromFile(cut.c_str()), nullptr);
    EXPECT_NE(std::string(GetModelFileError()).find("information text (bytes 16 to 2147483663) runs past the "
                                                    "file's end at byte 23"),
              std::string::npos)
        << GetModelFileError();
    EXPECT_EQ(GetModelFromFile(cut.c_str()), nullptr);
    EXPECT_EQ(GetModelFromFileNew(cut.c_str()), nullptr);
    EXPECT_EQ(GetModelFromFileNew(Write("short.kv", Header(3, 0, 0, 0).substr(0, 10)).c_str()), nullptr);
    EXPECT_NE(std::string(GetModelFileError()).find("header ends at byte 10"), std::string::npos);
}

TEST_F(ModelFileTest, StreamReaderTakesLocalPathsAndFileUrlsOnly)
{
    const std::string path = Write("with space.kv", Header(3, 0, 0, 2) + "ok");
    std::string url = "file://";
    for (char c : path) url += c == ' ' ? std::string("%20") : std::string(1, c);
    EXPECT_EQ(Text(GetModelFromFileNew(url.c_str())), "ok");
    EXPECT_EQ(Text(GetModelFromFileNew(("FILE://localhost" + path).c_str())), "ok");
    EXPECT_EQ(GetModelFromFileNew(("http://example.invalid" + path).c_str()), nullptr);
    EXPECT_EQ(GetModelFromFileNew(("file://otherhost" + path).c_str()), nullptr);
}

TEST_F(ModelFileTest, MalformedAndUnusualFilesAreRefusedAndKept)
{
    const std::string negative = Header(3, -5, 0, 4) + "text";
    const std::string path = Write("negative.kv", negative);
    EXPECT_EQ(GetModelFromFile(path.c_str()), nullptr);
    EXPECT_EQ(GetModelInfoFromFile(path.c_str()), nullptr);
    EXPECT_EQ(SaveModelToFile(path.c_str(), "x", 1), 0);
    EXPECT_EQ(SaveModelInfoToFile(path.c_str(), "x"), 0);
    EXPECT_EQ(Read(path), negative);  // nothing lost

    ASSERT_EQ(::mkfifo(PathOf("pipe.kv").c_str(), 0600), 0);
    EXPECT_EQ(GetModelFromFile(PathOf("pipe.kv").c_str()), nullptr);  // no wait for a writer
    EXPECT_EQ(GetModelFromFile(folder_.c_str()), nullptr);
    EXPECT_EQ(GetModelFromFile(PathOf("missing.kv").c_str()), nullptr);
    EXPECT_EQ(GetModelFromFile(nullptr), nullptr);

    // Arguments that make no sense write nothing.
    const std::string fresh = PathOf("fresh.kv");
    EXPECT_EQ(SaveModelToFile(fresh.c_str(), nullptr, 4), 0);
    EXPECT_EQ(SaveModelToFile(fresh.c_str(), "abc", -1), 0);
    EXPECT_EQ(SaveModelIconsToFile(fresh.c_str(), 24, nullptr), 0);
    EXPECT_EQ(SaveModelIconsToFile(fresh.c_str(), 0x3FFFFF, "x"), 0);
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(ModelFileTest, IconBlocksDecodeAsPicturesOfSixteenAndTwentyFourBits)
{
    const auto picture24 = shellkit::DecodeModelIconBlock(GradientBlock24());
    ASSERT_TRUE(picture24);
    ASSERT_EQ(picture24->Width(), 32);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {17, 5}})
        EXPECT_EQ(picture24->Pixel(x, y), draw::COLORREF(8 * x | (8 * y) << 8 | 128 << 16)) << x << "," << y;

    // 16 bits: X1R5G5B5 words; five-bit channels widen to eight bits.
    std::string block16 = Word(16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const unsigned word = (x << 10) | (y << 5) | 31;
            block16.push_back(static_cast<char>(word & 0xFF));
            block16.push_back(static_cast<char>(word >> 8));
        }
    const auto picture16 = shellkit::DecodeModelIconBlock(block16);
    ASSERT_TRUE(picture16);
    const auto widen = [](unsigned c) { return (c << 3) | (c >> 2); };
    for (auto [x, y] : {std::pair{0, 0}, {31, 31}, {9, 20}})
        EXPECT_EQ(picture16->Pixel(x, y), draw::COLORREF(widen(x) | widen(y) << 8 | 255 << 16)) << x << "," << y;

    // No colours of their own, more than the readers hold, or cut short.
    EXPECT_FALSE(shellkit::DecodeModelIconBlock(Word(8) + std::string(1024, 0)));
    EXPECT_FALSE(shellkit::DecodeModelIconBlock(Word(32) + std::string(4096, 0)));
    EXPECT_FALSE(shellkit::DecodeModelIconBlock(GradientBlock24().substr(0, 3000)));
    EXPECT_FALSE(shellkit::DecodeModelIconBlock("ab"));
}

// An icon block that declares 250 MB (a sparse file here) gives its picture
// from the bytes a picture takes: the readers once read the whole block.
TEST_F(ModelFileTest, AHugeIconBlockIsReadOnlyAsFarAsItsPicture)
{
    const std::int32_t declared = 250 << 20;
    const std::string path = Write("huge.kv", Header(3, declared, 0, 1) + GradientBlock24());
    ASSERT_EQ(::truncate(path.c_str(), 16 + std::int64_t(declared) + 1), 0);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    KvxIcon large = 0, small = 0;
    ASSERT_EQ(GetModelIconsFromFile(path.c_str(), &large, &small), 1);
    const auto icon = shellkit::ModelFileIcon(path);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Pixel(17, 5), draw::COLORREF(8 * 17 | (8 * 5) << 8 | 128 << 16));
    EXPECT_EQ(draw::GetIconImage(large)->Pixel(17, 5), icon->Pixel(17, 5));
    // Peak memory in kilobytes: far below the declared block.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 << 10);
    draw::DestroyIcon(large);
    draw::DestroyIcon(small);
}

TEST_F(ModelFileTest, IconsAreMadeFromTheBlockAndOwnedByTheCaller)
{
    const std::string path = Write("icon.kv", Header(3, 3076, 0, 1) + GradientBlock24() + "m");
    KvxIcon large = 0, small = 0;
    ASSERT_EQ(GetModelIconsFromFile(path.c_str(), &large, &small), 1);
    ASSERT_NE(large, 0u);
    ASSERT_NE(small, large);
    for (KvxIcon icon : {large, small}) {
        const auto picture = draw::GetIconImage(icon);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Pixel(31, 31), draw::COLORREF(248 | 248 << 8 | 128 << 16));
        EXPECT_TRUE(draw::DestroyIcon(icon));
    }

    // The same pointer twice receives one icon: the next icon made follows it.
    KvxIcon same = 0;
    ASSERT_EQ(GetModelIconsFromFile(path.c_str(), &same, &same), 1);
    const draw::HICON next = draw::CreateIconFromImage(shellkit::StandardModelIcon());
    EXPECT_EQ(next, same + 1);
    draw::DestroyIcon(same);
    draw::DestroyIcon(next);

    // No icon block: 0, and the handles are not touched.
    KvxIcon untouched = 5;
    const std::string plain = Write("plain.kv", Header(3, 0, 0, 1) + "m");
    EXPECT_EQ(GetModelIconsFromFile(plain.c_str(), &untouched, &untouched), 0);
    EXPECT_EQ(untouched, 5u);
    EXPECT_EQ(GetModelIconsFromFile(path.c_str(), nullptr, &untouched), 0);
}

TEST_F(ModelFileTest, FileManagersGetTheStoredIconOrTheStandardOne)
{
    const std::string withIcon = Write("icon.kv", Header(3, 3076, 0, 1) + GradientBlock24() + "m");
    ASSERT_EQ(::symlink(withIcon.c_str(), PathOf("link.kv").c_str()), 0);
    EXPECT_EQ(shellkit::ModelFileIcon(PathOf("link.kv"))->Pixel(31, 0), draw::COLORREF(248 | 128 << 16));

    const auto standard = shellkit::StandardModelIcon();
    const auto same = [&](const std::shared_ptr<draw::RasterImage>& icon) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (icon->Pixel(x, y) != standard->Pixel(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(same(shellkit::ModelFileIcon(Write("old.kv", "model text"))));
    EXPECT_TRUE(same(shellkit::ModelFileIcon(Write("noicon.kv", Header(3, 0, 0, 1) + "m"))));
    EXPECT_TRUE(same(shellkit::ModelFileIcon(PathOf("missing.kv"))));
    EXPECT_TRUE(same(shellkit::ModelFileIcon(Write("deep.kv", Header(3, 4100, 0, 0) + Word(32) + std::string(4096, 1)))));
}

}  // namespace
