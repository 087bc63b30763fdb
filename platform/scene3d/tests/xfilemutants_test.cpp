// A full hand-made text X file (a template, a header, nested frames, a mesh
// with normals, materials, texture coordinates and vertex colours,
// animation keys) with every line mutated: each mutant is refused naming
// its line, or reads to the same geometry, names, textures and keys. The
// binary forms are cut at every byte and have their list counts changed:
// each is refused with its byte, or reads the same.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/xfile.h"
#include "platform/tests/linemutants.h"

namespace scene3d {
namespace {

std::string Fixture(const char* name) { return std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/" + name; }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the scene takes of a file, as text.
std::string Contents(const XFileContents& x)
{
    std::ostringstream out;
    out.precision(9);
    auto builder = [&](const MeshBuilder& b) {
        for (const Vec3& v : b.Vertices()) out << " v " << v.x << ' ' << v.y << ' ' << v.z;
        for (const Vec3& n : b.Normals()) out << " n " << n.x << ' ' << n.y << ' ' << n.z;
        for (std::size_t i = 0; i < b.GetVertexCount(); ++i)
            out << " uv " << b.GetTextureCoordinate(i).u << ' ' << b.GetTextureCoordinate(i).v;
        for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
            out << "\n  face " << std::hex << b.GetFace(f).color << std::dec;
            for (unsigned c : b.GetFace(f).vertices) out << ' ' << c;
            for (unsigned c : b.GetFace(f).normals) out << " /" << c;
        }
        for (unsigned p : b.VertexParts()) out << " part " << p;
        out << '\n';
    };
    for (const XFileFrame& f : x.frames) {
        out << "frame " << f.name << " parts " << f.parts.size() << ':';
        if (f.builder) builder(*f.builder);
        for (const XFileMovingPart& p : f.parts) {
            out << " moving " << p.part;
            for (const std::string& link : p.chain) out << ' ' << link;
        }
    }
    if (x.loose) {
        out << "loose:";
        builder(*x.loose);
    }
    for (const std::string& t : x.textureNames) out << "texture " << t << '\n';
    out << "sets " << x.animationSets << '\n';
    for (const XFileAnimation& a : x.animations) {
        out << "keys " << a.frame << ' ' << a.nested;
        for (const auto& [t, p] : a.positions) out << " p" << t << ' ' << p.x << ' ' << p.y << ' ' << p.z;
        for (const auto& [t, s] : a.scales) out << " s" << t << ' ' << s.x << ' ' << s.y << ' ' << s.z;
        for (const auto& [t, q] : a.rotations) out << " r" << t << ' ' << q.w << ' ' << q.x << ' ' << q.y << ' ' << q.z;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out << ' ' << a.rest.m[r][c];
        out << '\n';
    }
    return out.str();
}

// A line with its numbers as '#'.
std::string Form(const std::string& line)
{
    std::string form;
    for (char c : line)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-') || form.empty() || form.back() != '#')
            form += std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? '#' : c;
    return form;
}

class XFileMutants : public ::testing::Test {
protected:
    // The contents read, or empty with the error.
    std::string Load(const std::string& data, std::string& error)
    {
        {
            std::ofstream out(file_, std::ios::binary | std::ios::trunc);
            out << data;
        }
        XFileContents x;
        error.clear();
        if (!LoadXFile(file_, x, &error)) return {};
        return Contents(x);
    }
    void TearDown() override { std::filesystem::remove(file_); }
    const std::string file_ = (std::filesystem::temp_directory_path() /
                               ("xfilemutants_" + std::to_string(::getpid()) + ".x")).string();
};

TEST_F(XFileMutants, EveryMutatedLineIsRefusedNamingItOrReadsTheSame)
{
    const std::string original = ReadAll(Fixture("full.x"));
    std::string error;
    const std::string expected = Load(original, error);
    ASSERT_FALSE(expected.empty()) << error;
    // The file has what the test is about.
    for (const char* part : {"frame Body", "texture checker.ppm", "keys Lid", " n ", " uv 1 1", "/1", "face ff"})
        ASSERT_NE(expected.find(part), std::string::npos) << part << "\n" << expected;
    int refused = 0, same = 0;
    const std::vector<std::string> lines = linemutants::Lines(original);
    const std::vector<linemutants::Mutant> mutants = linemutants::Mutants(original, ";");
    for (const linemutants::Mutant& m : mutants) {
        const std::string got = Load(m.text, error);
        if (got.empty()) {
            ++refused;
            // The text is free-form: a slip shows where the words stop
            // following the format, the line before the slip (a separator
            // or brace missing at its end) to a few lines after it (a number
            // missing from a structure shifts the next ones), or where the
            // indentation stops following the braces.
            bool named = false;
            for (int line = m.line - 1; line <= m.line + 3; ++line)
                named = named || linemutants::NamesLine(error, line);
            // A count that does not match its list names the list's lines.
            long first = 0, last = 0;
            const std::size_t range = error.find("at lines ");
            if (range != std::string::npos && std::sscanf(error.c_str() + range, "at lines %ld to %ld", &first, &last) == 2)
                named = named || (first <= m.line && m.line <= last + 1);
            EXPECT_TRUE(named) << "line " << m.line << " " << m.what << ": " << error;
            EXPECT_NE(error.find(file_), std::string::npos) << error;
            continue;
        }
        ++same;
        // Two elements of one list in another order are another list, as
        // valid: lines of the same form, numbers aside.
        if (m.what == "swapped with the next" && Form(lines[m.line - 1]) == Form(lines[m.line])) continue;
        if (got != expected) ADD_FAILURE() << "line " << m.line << " " << m.what << " read as something else";
    }
    EXPECT_GT(refused, static_cast<int>(mutants.size()) / 2);
    EXPECT_GT(same, 0);
}

// The binary forms: cut anywhere, each is refused (a cut between top-level
// objects leaves a file without a frame here), with the byte for the plain
// binary form; a list count one more or one less is refused or, where the
// data after it still reads as that list, reads the same.
TEST_F(XFileMutants, BinaryFilesCutOrMiscountedAreRefused)
{
    for (const char* name : {"triangle_bin.x", "triangle_bzip.x"}) {
        SCOPED_TRACE(name);
        const std::string original = ReadAll(Fixture(name));
        std::string error;
        const std::string expected = Load(original, error);
        ASSERT_FALSE(expected.empty()) << error;
        const bool plainBinary = original.compare(8, 4, "bin ") == 0;
        for (std::size_t size = 0; size < original.size(); ++size) {
            EXPECT_EQ(Load(original.substr(0, size), error), "") << "cut at " << size;
            EXPECT_FALSE(error.empty());
        }
        if (!plainBinary) continue;
        int lists = 0;
        // Each list token (0x06 integers, 0x07 numbers) and its count.
        for (std::size_t at = 16; at + 6 <= original.size(); at += 1) {
            if ((original[at] != 6 && original[at] != 7) || original[at + 1] != 0) continue;
            for (int by : {-1, 1}) {
                std::string changed = original;
                unsigned char* count = reinterpret_cast<unsigned char*>(&changed[at + 2]);
                if (count[0] == 0 && by < 0) continue;
                count[0] = static_cast<unsigned char>(count[0] + by);
                const std::string got = Load(changed, error);
                if (got.empty())
                    EXPECT_NE(error.find(" at byte "), std::string::npos) << error;
                else
                    EXPECT_EQ(got, expected) << "count at " << at << " by " << by;
            }
            ++lists;
        }
        EXPECT_GE(lists, 3);
    }
}

}  // namespace
}  // namespace scene3d
