// Every kind of file the system writes, as one table (docs/architecture.md,
// "Files the system writes"): each is replaced one way
// (platform/atomicfile.h). A new file gets the mode the umask leaves, a
// replaced one keeps its own; a link is written through; a write that
// fails (here a file-size limit, as a full disk would) reports the failure
// and leaves the old file whole and no temporary file; two writers at once
// leave the whole output of one of them; a write given up midway leaves
// the old file. The driver's outputs (CSV, plots, the experiment's data
// file, written experiments, thumbnails) are the rows of
// tools/korvex/tests/check_outputs_inventory.py.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "bundler/zipinterface.h"
#ifdef KVX_NETWORK_WEIGHT_FILES
#include "MaskDll/networkplugin/networkmodule.h"
#endif
#include "platform/atomicfile.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/printer.h"
#include "platform/draw/rasterimage.h"
#include "platform/testhosts.h"
#include "platform/tests/filesizelimit.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/scene3d/aviwriter.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The inputs the writers read are written whole even while a test limits
// the size of files (the limit is for the outputs).
void WriteAll(const std::string& path, const std::string& bytes)
{
    struct rlimit limit;
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != limit.rlim_max;
    if (limited) {
        struct rlimit lifted = limit;
        lifted.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &lifted);
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    if (limited) ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Bytes that do not compress, different for each variant: every output is
// well beyond the file-size limit of the tests.
std::string Noise(int variant, std::size_t size)
{
    std::string text(size, '\0');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(variant) * 7919u;
    for (char& c : text) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return text;
}

// A folder of its own below the test's temporary folder.
class Folder {
public:
    explicit Folder(const std::string& name)
        : path_(fs::path(::testing::TempDir()) / ("outputs_" + name + "_" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.insert(e.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

// ---- the writers ----

using Writer = std::function<bool(const std::string& path, int variant)>;

bool WriteWhole(const std::string& path, int variant)
{
    return platform::WriteFileAtomically(path, Noise(variant, 20000));
}

bool WriteMetafile(const std::string& path, int variant)
{
    std::string error;
    return draw::WriteFileBytes(path, Noise(variant, 20000), error) && error.empty();
}

bool WritePng(const std::string& path, int variant)
{
    draw::RasterImage image(96, 96);
    const std::string noise = Noise(variant, 96 * 96 * 3);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const std::size_t at = 3 * static_cast<std::size_t>(y * 96 + x);
            image.SetPixel(x, y,
                           draw::RGB(static_cast<unsigned char>(noise[at]), static_cast<unsigned char>(noise[at + 1]),
                                     static_cast<unsigned char>(noise[at + 2])));
        }
    return image.SavePng(path);
}

std::vector<std::uint8_t> Frame(int variant)
{
    const std::string noise = Noise(variant, 64 * 64 * 4);
    std::vector<std::uint32_t> pixels(64 * 64);
    std::memcpy(pixels.data(), noise.data(), noise.size());
    return BitmapToPackedDib({pixels.data(), 64, 64, 64}, 32);
}

bool WriteAvi(const std::string& path, int variant)
{
    const std::vector<std::uint8_t> frame = Frame(variant);
    AviFileWriter writer;
    return writer.Open(path, 25, std::vector<std::uint8_t>(frame.begin(), frame.begin() + kDibHeaderBytes),
                       AviCompression::None) &&
           writer.WriteFrame(frame) && writer.WriteFrame(Frame(variant + 10)) && writer.Close();
}

// One target of two files, the second being `path`: both are one set.
bool GenerateCCode(const std::string& path, int variant, bool endless = false)
{
    Folder templates("codegen_templates_" + std::to_string(variant) + (endless ? "_endless" : ""));
    const fs::path target(path);
    const std::string name = target.filename().string();
    WriteAll(templates / "targets.ini", "[targets]\nt\n[t]\ntemplateDirectory = " + (templates / "tpl") +
                                            "\ntargetDirectory = " + target.parent_path().string() +
                                            "\ntemplateFiles = first.h; " + name + "\nnewLineCharacter = 2\n");
    fs::create_directories(templates / "tpl");
    WriteAll(templates / "tpl/first.h", "/* header " + std::to_string(variant) + " */\n");
    // Text in lines: each byte of noise as a number.
    std::string text;
    for (const char c : Noise(variant, 4000)) text += std::to_string(static_cast<unsigned char>(c)) + ",\n";
    if (endless) text += "%LOOP%\n";
    WriteAll(templates / ("tpl/" + name), text);
    CCodeGenerator generator;
    std::vector<std::string> errors;
    generator.SetErrorSink([&](const std::string& e) { errors.push_back(e); });
    if (!generator.LoadTargetsFile(templates / "targets.ini")) return false;
    generator.SelectTarget(0);
    generator.SetToken("LOOP", "%LOOP%%LOOP%");
    // The report of the files made goes to the test's message host.
    return generator.Generate() == 1 && errors.empty();
}

bool PackArchive(const std::string& path, int variant)
{
    Folder sources("zip_sources_" + std::to_string(variant));
    WriteAll(sources / "model.kv", Noise(variant, 20000));
    // The archive stores the file's time: the same each time.
    const struct utimbuf fixed {1500000000, 1500000000};
    ::utime((sources / "model.kv").c_str(), &fixed);
    ZipInterface zip;
    zip.SetZipFileName(path.c_str());
    return zip.OpenZipFile(0) && zip.AddToFile((sources / "model.kv").c_str(), "model.kv", "") && zip.CloseZipFile();
}

// Unpacking replaces the files it writes when asked to.
class Unpacker : public ZipInterface {
public:
    int ConfirmOverwrite(const MyCString&) override { return 1; }
};

// An archive of two files unpacked as a set, the second to `path`.
bool Unpack(const std::string& path, int variant)
{
    Folder sources("unzip_sources_" + std::to_string(variant));
    WriteAll(sources / "a.exp", "[Parameters]\n");
    WriteAll(sources / "b.kv", Noise(variant, 20000));
    const std::string archive = sources / "pack.zip";
    {
        ZipInterface zip;
        zip.SetZipFileName(archive.c_str());
        if (!zip.OpenZipFile(0) || !zip.AddToFile((sources / "a.exp").c_str(), "a.exp", "") ||
            !zip.AddToFile((sources / "b.kv").c_str(), "b.kv", "") || !zip.CloseZipFile())
            return false;
    }
    Unpacker zip;
    zip.SetZipFileName(archive.c_str());
    const std::string first = fs::path(path).parent_path() / (fs::path(path).filename().string() + ".exp");
    zip.BeginExtractedSet();
    const bool ok = zip.ExtractFile("a.exp", first.c_str()) && zip.ExtractFile("b.kv", path.c_str()) &&
                    zip.CommitExtracted();
    zip.DiscardExtracted();
    zip.CloseZipFile();
    return ok;
}

#ifdef KVX_NETWORK_WEIGHT_FILES
// The network plug-ins' save at the end of a run.
bool SaveWeights(const std::string& path, int variant)
{
    return network::SaveWeightFile(path, Noise(variant, 20000), "Message");
}
#endif

// ---- giving up midway ----

void AbandonAvi(const std::string& path)
{
    const std::vector<std::uint8_t> frame = Frame(3);
    AviFileWriter writer;
    ASSERT_TRUE(writer.Open(path, 25, std::vector<std::uint8_t>(frame.begin(), frame.begin() + kDibHeaderBytes),
                            AviCompression::None));
    ASSERT_TRUE(writer.WriteFrame(frame));
    writer.Abandon();
}

// Tokens that refer to each other without end stop the second file.
void AbandonCCode(const std::string& path) { EXPECT_FALSE(GenerateCCode(path, 3, true)); }

struct Output {
    const char* name;
    Writer write;
    // A second file of the same set, beside `path` (named from it); empty
    // when the output is one file.
    std::function<std::string(const std::string& path)> partner;
    bool writesThroughLinks = true;
    std::function<void(const std::string& path)> giveUp;
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }

const Output kOutputs[] = {
    {"ExperimentProfileUnitsAndModelFiles", WriteWhole, {}, true, {}},
    {"Metafile", WriteMetafile, {}, true, {}},
    {"PngPlotOrThumbnail", WritePng, {}, true, {}},
    {"AviVideo", WriteAvi, {}, true, AbandonAvi},
    {"GeneratedCCode", [](const std::string& p, int v) { return GenerateCCode(p, v); },
     [](const std::string& p) { return (fs::path(p).parent_path() / "first.h").string(); }, true, AbandonCCode},
    {"PackedArchive", PackArchive, {}, true, {}},
    // Unpacking never writes through a link: an archive must not place a
    // file outside the folder it is unpacked into.
    {"UnpackedFiles", Unpack, [](const std::string& p) { return p + ".exp"; }, false, {}},
#ifdef KVX_NETWORK_WEIGHT_FILES
    {"NetworkWeights", SaveWeights, {}, true, {}},
#endif
};

class OutputsInventory : public ::testing::TestWithParam<Output> {
protected:
    void SetUp() override { mask_ = ::umask(022); }
    void TearDown() override { ::umask(mask_); }
    platform::RecordingMessageHost boxes_;
    static mode_t Mode(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // What the writer makes of each variant, written alone.
    static std::string Reference(const Output& o, int variant) { return ReferenceSet(o, variant).first; }
    // The same with its partner's text (empty for an output of one file).
    static std::pair<std::string, std::string> ReferenceSet(const Output& o, int variant)
    {
        Folder alone(std::string("reference_") + o.name + std::to_string(variant));
        EXPECT_TRUE(o.write(alone / "out.bin", variant));
        return {ReadAll(alone / "out.bin"), o.partner ? ReadAll(o.partner(alone / "out.bin")) : std::string()};
    }
    mode_t mask_ = 022;
};

TEST_P(OutputsInventory, ANewFileGetsTheUmasksModeAndAReplacedOneKeepsItsOwn)
{
    const Output& o = GetParam();
    Folder folder(std::string("modes_") + o.name);
    const std::string file = folder / "out.bin";
    ASSERT_TRUE(o.write(file, 0));
    EXPECT_EQ(Mode(file), 0644u);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(o.write(file, 1));
    EXPECT_EQ(Mode(file), 0640u);
    EXPECT_EQ(ReadAll(file), Reference(o, 1));
    const std::set<std::string> expected =
        o.partner ? std::set<std::string>{"out.bin", fs::path(o.partner(file)).filename().string()}
                  : std::set<std::string>{"out.bin"};
    EXPECT_EQ(folder.Names(), expected);
}

TEST_P(OutputsInventory, ALinkIsWrittenThroughOrRefusedAndStays)
{
    const Output& o = GetParam();
    Folder folder(std::string("links_") + o.name);
    const std::string real = folder / "real.bin";
    const std::string link = folder / "link.bin";
    WriteAll(real, "old");
    fs::create_symlink(real, link);
    const bool written = o.write(link, 0);
    EXPECT_EQ(written, o.writesThroughLinks);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), o.writesThroughLinks ? Reference(o, 0) : std::string("old"));
}

// A replaced file keeps its owner, group, mode and other hard links, as a
// write in place would (a pack once gave the root user's file to root and
// replaced a file of two links with a new one of one link).
TEST_P(OutputsInventory, AReplacedFileKeepsItsOwnerGroupModeAndHardLinks)
{
    const Output& o = GetParam();
    Folder folder(std::string("owners_") + o.name);
    const std::string file = folder / "out.bin";
    const std::string other = folder / "other.bin";
    WriteAll(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Another user's file when the test may give it one.
    const uid_t owner = ::geteuid() == 0 ? 1234 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 2345 : ::getegid();
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    ASSERT_TRUE(o.write(file, 1));
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(ReadAll(other), Reference(o, 1));
}

// A temporary left by a write that was killed (no process holds it) is
// removed by the next write of the same file (a pack's once stayed for
// good).
TEST_P(OutputsInventory, AKilledWritersTemporaryIsRemovedByTheNextWrite)
{
    const Output& o = GetParam();
    Folder folder(std::string("killed_") + o.name);
    const std::string file = folder / "out.bin";
    const std::string left = folder / (platform::AtomicTemporaryPrefix(file) + "Ab3dE9");
    WriteAll(left, Noise(0, 1000));
    // Older than a write in progress could be without its lock.
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    ASSERT_TRUE(o.write(file, 1));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(ReadAll(file), Reference(o, 1));
}

TEST_P(OutputsInventory, AFailedWriteSaysSoAndKeepsTheOldFileWholeWithNoTemporary)
{
    const Output& o = GetParam();
    Folder folder(std::string("full_") + o.name);
    const std::string file = folder / "out.bin";
    WriteAll(file, "old");
    const std::string partner = o.partner ? o.partner(file) : std::string();
    if (!partner.empty()) WriteAll(partner, "old partner");
    const std::set<std::string> before = folder.Names();
    // A file may grow to 4 KB: a write beyond fails (EFBIG), as a full
    // disk fails it (ENOSPC).
    platform::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Active());
    const bool written = o.write(file, 0);
    // A new name is not left as a part of a file either.
    const bool made = o.write(folder / "new.bin", 1);
    limit.Lift();
    EXPECT_FALSE(written);
    EXPECT_FALSE(made);
    EXPECT_EQ(ReadAll(file), "old");
    if (!partner.empty()) {
        EXPECT_EQ(ReadAll(partner), "old partner");
    }
    EXPECT_EQ(folder.Names(), before);
}

TEST_P(OutputsInventory, TwoWritersAtOnceLeaveTheWholeOutputOfOne)
{
    const Output& o = GetParam();
    const auto first = ReferenceSet(o, 1), second = ReferenceSet(o, 2);
    ASSERT_NE(first.first, second.first);
    Folder folder(std::string("two_") + o.name);
    const std::string file = folder / "out.bin";
    WriteAll(file, "old");
    // A set of files is the whole set of one writer too, never one file of
    // each (they once mixed in about one try of six).
    const int rounds = o.partner ? 40 : 3;
    for (int round = 0; round < rounds; ++round) {
        bool a = false, b = false;
        std::thread one([&] { a = o.write(file, 1); });
        std::thread two([&] { b = o.write(file, 2); });
        one.join();
        two.join();
        EXPECT_TRUE(a || b);
        const std::pair<std::string, std::string> now{ReadAll(file),
                                                      o.partner ? ReadAll(o.partner(file)) : std::string()};
        EXPECT_TRUE(now == first || now == second)
            << "round " << round << ": " << now.first.size() << " bytes"
            << (now.first == first.first ? " of the first" : now.first == second.first ? " of the second" : "")
            << ", its partner "
            << (now.second == first.second ? "of the first" : now.second == second.second ? "of the second" : "neither");
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(folder.Names().size(), o.partner ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputsInventory, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<Output>& info) { return info.param.name; });

// The outputs written in more than one call, which can be given up between
// them (the rest are written in one call and have nothing to give up).
class OutputsGivenUp : public OutputsInventory {};

std::vector<Output> OutputsWrittenInSteps()
{
    std::vector<Output> outputs;
    for (const Output& o : kOutputs)
        if (o.giveUp) outputs.push_back(o);
    return outputs;
}

TEST_P(OutputsGivenUp, AWriteGivenUpMidwayKeepsTheOldFile)
{
    const Output& o = GetParam();
    Folder folder(std::string("giveup_") + o.name);
    const std::string file = folder / "out.bin";
    WriteAll(file, "old");
    const std::string partner = o.partner ? o.partner(file) : std::string();
    if (!partner.empty()) WriteAll(partner, "old partner");
    const std::set<std::string> before = folder.Names();
    o.giveUp(file);
    EXPECT_EQ(ReadAll(file), "old");
    if (!partner.empty()) {
        EXPECT_EQ(ReadAll(partner), "old partner");
    }
    EXPECT_EQ(folder.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputsGivenUp, ::testing::ValuesIn(OutputsWrittenInSteps()),
                         [](const ::testing::TestParamInfo<Output>& info) { return info.param.name; });

// A temporary left by a save that was killed (no process holds it) is
// removed by the next save of the same file; one a live save holds stays.
TEST(OutputsInventoryLeftovers, AKilledSavesTemporaryIsRemovedByTheNextSave)
{
    Folder folder("leftovers");
    const std::string file = folder / "video.avi";
    const std::string left = folder / (platform::AtomicTemporaryPrefix(file) + "Ab3dE9");
    WriteAll(left, Noise(0, 1000));
    // Older than a save in progress could be without its lock.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(left, old);
    platform::AtomicFile live;
    std::string error;
    ASSERT_TRUE(live.Open(folder / "other.avi", error)) << error;
    fs::last_write_time(live.TemporaryPath(), old);
    ASSERT_TRUE(WriteAvi(file, 0));
    EXPECT_FALSE(fs::exists(left));
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "other.avi", "x"));
    EXPECT_TRUE(fs::exists(live.TemporaryPath()));
    live.Discard();
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"video.avi", "other.avi"}));
}

// Printing writes a new file each time (a name in use gets a number), so
// it has no old file to keep: a print that cannot be written says so and
// leaves no file, and two prints at once leave two whole documents.
class OutputsInventoryPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("KORVEX_PRINT_DIR")) old_ = old;
        ::setenv("KORVEX_PRINT_DIR", (folder_ / "").c_str(), 1);
    }
    void TearDown() override
    {
        if (old_.empty())
            ::unsetenv("KORVEX_PRINT_DIR");
        else
            ::setenv("KORVEX_PRINT_DIR", old_.c_str(), 1);
    }
    // A page of text; the result of EndDoc, with the file and the reason.
    static int Print(std::string& file, std::string& error)
    {
        draw::PrinterDC printer(draw::DefaultPrinter());
        if (printer.StartDoc("plot") != 1) {
            error = printer.Error();
            return -1;
        }
        printer.StartPage();
        for (int line = 0; line < 40; ++line) printer.TextOut(100, 100 + 60 * line, "line " + std::to_string(line));
        printer.EndPage();
        const int ended = printer.EndDoc();
        file = printer.OutputPath();
        error = printer.Error();
        return ended;
    }
    Folder folder_{"printing"};
    std::string old_;
};

TEST_F(OutputsInventoryPrinting, AFailedPrintSaysSoAndLeavesNoFile)
{
    platform::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Active());
    std::string file, error;
    const int ended = Print(file, error);
    limit.Lift();
    EXPECT_EQ(ended, 0);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(OutputsInventoryPrinting, TwoPrintsAtOnceLeaveTwoWholeDocuments)
{
    std::string files[2], errors[2];
    int ended[2] = {-1, -1};
    std::thread one([&] { ended[0] = Print(files[0], errors[0]); });
    std::thread two([&] { ended[1] = Print(files[1], errors[1]); });
    one.join();
    two.join();
    ASSERT_EQ(ended[0], 1) << errors[0];
    ASSERT_EQ(ended[1], 1) << errors[1];
    EXPECT_NE(files[0], files[1]);
    EXPECT_EQ(folder_.Names(), (std::set<std::string>{"plot.pdf", "plot (2).pdf"}));
    for (const std::string& f : files) {
        const std::string pdf = ReadAll(f);
        EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << f;
        EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos) << f;
    }
}

}  // namespace
