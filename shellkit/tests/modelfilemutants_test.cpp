// Damaged model files: a full file (header, a 24-bit icon, information and
// model text) cut at and inside every block, with each size word and the
// icon's bit count changed, and with a block given twice. Every reader
// refuses such a file naming the block or byte (GetModelFileError), reads
// what the whole file holds, or says with the byte where it read
// leniently; none reports a half-read model as read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/draw/icons.h"
#include "platform/draw/rasterimage.h"
#include "shellkit/modelfile.h"
#include "shellkit/modelicon.h"
#include "shellkit/tests/modelfileblocks.h"

namespace fs = std::filesystem;

namespace {

using modelfileblocks::GradientBlock24;
using modelfileblocks::Header;
using modelfileblocks::Word;

std::string WithWord(std::string bytes, std::size_t at, std::uint32_t v)
{
    bytes.replace(at, 4, Word(v));
    return bytes;
}

const std::string kInfo = "A pump with its pipe.\r\nWritten for the tests.";
const std::string kModel = "model pump;\r\nparameters R = 2;\r\nequations q = p / R;\r\n";

struct Mutant {
    std::string what;
    std::string bytes;
};

std::vector<Mutant> Mutants(const std::string& whole)
{
    const std::size_t icon = 16, info = icon + GradientBlock24().size(), model = info + kInfo.size();
    std::vector<Mutant> out;
    // Cut at every block boundary and inside every block and header word.
    for (std::size_t at : {std::size_t(1), std::size_t(3), std::size_t(4), std::size_t(6), std::size_t(8),
                           std::size_t(12), std::size_t(15), icon, icon + 2, icon + 4, icon + 1000, info - 1, info,
                           info + 5, model, model + 10, whole.size() - 1})
        out.push_back({"cut at byte " + std::to_string(at), whole.substr(0, at)});
    // Each word of the header changed.
    const std::pair<std::size_t, const char*> words[] = {{0, "version"}, {4, "icon size"}, {8, "information size"},
                                                         {12, "model size"}};
    for (const auto& [at, name] : words) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(whole[at + i]);
        for (std::uint32_t changed : {value + 1, value - 1, 0u, value * 2, value | 0x80000000u, 0x7FFFFFFFu, 4u})
            if (changed != value)
                out.push_back({std::string(name) + " " + std::to_string(value) + " -> " + std::to_string(changed),
                               WithWord(whole, at, changed)});
    }
    // The icon's bit count changed.
    for (std::uint32_t bits : {0u, 8u, 16u, 23u, 25u, 32u, 0x400018u})
        out.push_back({"bit count -> " + std::to_string(bits), WithWord(whole, icon, bits)});
    // A block given twice, the header unchanged.
    const std::pair<std::size_t, std::size_t> blocks[] = {{0, 16}, {icon, info}, {info, model}, {model, whole.size()}};
    for (const auto& [from, to] : blocks)
        out.push_back({"bytes " + std::to_string(from) + " to " + std::to_string(to) + " doubled",
                       whole.substr(0, to) + whole.substr(from)});
    return out;
}

// What the readers give for a file; a refusal or warning is the message
// GetModelFileError holds after the read.
struct Reads {
    const char* model = nullptr;
    std::string modelText, modelNote;
    const char* streamModel = nullptr;
    std::string streamText, streamNote;
    const char* info = nullptr;
    std::string infoText, infoNote;
    int icons = 0;
    std::vector<draw::COLORREF> pixels;
    std::string iconNote;
};

Reads ReadAll(const std::string& path)
{
    Reads r;
    r.model = GetModelFromFile(path.c_str());
    if (r.model) r.modelText = r.model;
    r.modelNote = GetModelFileError();
    r.streamModel = GetModelFromFileNew(path.c_str());
    if (r.streamModel) r.streamText = r.streamModel;
    r.streamNote = GetModelFileError();
    r.info = GetModelInfoFromFile(path.c_str());
    if (r.info) r.infoText = r.info;
    r.infoNote = GetModelFileError();
    KvxIcon large = 0, small = 0;
    r.icons = GetModelIconsFromFile(path.c_str(), &large, &small);
    r.iconNote = GetModelFileError();
    if (r.icons) {
        const auto picture = draw::GetIconImage(large);
        for (int y = 0; picture && y < 32; ++y)
            for (int x = 0; x < 32; ++x) r.pixels.push_back(picture->Pixel(x, y));
        draw::DestroyIcon(large);
        draw::DestroyIcon(small);
    }
    return r;
}

// A message names the file and a byte of it.
bool NamesPlace(const std::string& note, const std::string& path)
{
    const std::size_t byte = note.find("byte");
    return note.find(path) != std::string::npos && byte != std::string::npos &&
           note.find_first_of("0123456789", byte) != std::string::npos;
}

TEST(ModelFileMutants, AreRefusedOrReadWholeOrWarnedAboutWithTheirPlace)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("kvx_modelfilemutants_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "pump.kv").string();
    const std::string whole = Header(3, static_cast<std::int32_t>(GradientBlock24().size()),
                                     static_cast<std::int32_t>(kInfo.size()), static_cast<std::int32_t>(kModel.size())) +
                              GradientBlock24() + kInfo + kModel;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
    const Reads original = ReadAll(path);
    ASSERT_EQ(original.modelText, kModel);
    ASSERT_EQ(original.streamText, kModel);
    ASSERT_EQ(original.infoText, kInfo);
    ASSERT_EQ(original.icons, 1);
    ASSERT_EQ(original.pixels.size(), 1024u);
    for (const std::string& note : {original.modelNote, original.streamNote, original.infoNote, original.iconNote})
        EXPECT_EQ(note, "");

    int slipped = 0;
    const std::vector<Mutant> mutants = Mutants(whole);
    for (const Mutant& m : mutants) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << m.bytes;
        const Reads r = ReadAll(path);
        // Each reader: the same value with no word, or a message naming
        // the place (a refusal gives no value).
        struct Check {
            const char* reader;
            bool same;
            std::string note;
        };
        const Check checks[] = {
            {"model", r.model && r.modelText == kModel, r.modelNote},
            {"stream model", r.streamModel && r.streamText == kModel, r.streamNote},
            {"information", r.info && r.infoText == kInfo, r.infoNote},
            {"icon", r.icons == 1 && r.pixels == original.pixels, r.iconNote},
        };
        for (const Check& c : checks) {
            const bool fine = c.note.empty() ? c.same : NamesPlace(c.note, path);
            if (!fine) ++slipped;
            EXPECT_TRUE(fine) << m.what << ": the " << c.reader << " reader "
                              << (c.note.empty() ? "read another value without a word" : "said: " + c.note);
        }
    }
    EXPECT_EQ(slipped, 0) << "of " << mutants.size() << " mutants times 4 readers";
    fs::remove_all(folder);
}

}  // namespace
