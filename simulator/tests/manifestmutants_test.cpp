// The manifest of a packed archive, every line mutated (the mutants of
// platform/tests/linemutants.h) and packed again with the files it lists:
// each archive is refused naming the manifest's line, unpacks to the same
// files and model file with the same recorded names and places, or is
// warned about naming the line.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/tests/linemutants.h"
#include "platform/ui/scriptedui.h"
#include "simulator/app/messagelog.h"
#include "simulator/packing/manifest.h"
#include "simulator/packing/simzipinterface.h"
#include "simulator/tests/codegentest.h"
#include "simulator/tests/simulatortest.h"

namespace {

using codegentest::ReadFile;
using codegentest::ScratchFolder;
using codegentest::WriteFile;
namespace fs = std::filesystem;

std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path().string());
    return files;
}

std::string LogText()
{
    LogSnapshot log;
    EXPECT_TRUE(GetLogSnapshot(log));
    return log.text;
}

// What an unpack gives: its result, the files, the model file and the
// names and places the manifest recorded.
struct Unpacked {
    int result = 0;
    std::map<std::string, std::string> files;
    std::string model;
    std::vector<std::string> recorded;
    bool operator==(const Unpacked&) const = default;
};

class ManifestMutants : public simtest::TablesTest {};

TEST_F(ManifestMutants, AreRefusedOrUnpackTheSameOrAreWarnedAboutWithTheirLine)
{
    ScratchFolder dir("manifestmutants");
    const std::map<std::string, std::string> sources = {
        {"src/plant.kv", "model plant;\r\n"}, {"src/plant.exp", "experiment\r\n"}, {"src/data/table.n", "1 2\r\n3 4\r\n"}};
    for (const auto& [name, bytes] : sources) WriteFile(dir / name, bytes);
    const std::string archive = dir / "plant.kvz";
    {
        SimZipInterface zip;
        zip.AddFileNameCombination("plant.kv", (dir / "src/plant.kv").c_str());
        zip.AddFileNameCombination("plant.exp", (dir / "src/plant.exp").c_str());
        zip.AddFileNameCombination("data\\table.n", (dir / "src/data/table.n").c_str());
        ASSERT_EQ(zip.WritePackage(archive), 1);
    }
    // The manifest as written, and the archive's other entries.
    std::string manifest;
    {
        int code = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
        ASSERT_NE(z, nullptr);
        zip_file_t* f = zip_fopen(z, kManifestName, 0);
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;) manifest.append(buffer, std::size_t(n));
        zip_fclose(f);
        zip_discard(z);
    }
    ASSERT_NE(manifest.find("[Packed Files]"), std::string::npos);

    // Packs the files with the manifest given and unpacks them to a folder.
    const auto unpack = [&](const std::string& text, std::string& log) {
        WriteFile(dir / "manifest/ReadMe.txt", text);
        {
            int code = 0;
            zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
            EXPECT_NE(z, nullptr);
            const std::pair<const char*, std::string> entries[] = {
                {"plant.kv", dir / "src/plant.kv"},
                {"plant.exp", dir / "src/plant.exp"},
                {"data/table.n", dir / "src/data/table.n"},
                {kManifestName, dir / "manifest/ReadMe.txt"}};
            for (const auto& [name, path] : entries)
                zip_file_add(z, name, zip_source_file(z, path.c_str(), 0, -1), ZIP_FL_OVERWRITE);
            EXPECT_EQ(zip_close(z), 0);
        }
        const std::string out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        const std::string before = LogText();
        Unpacked u;
        SimZipInterface zip;
        ui::ScriptedUi person;
        u.result = zip.Extract(archive, out, 1, 1);
        u.files = Tree(out);
        MyCString model;
        if (zip.GetModelFileName(model)) u.model = static_cast<const char*>(model);
        for (const PackedFileEntry& e : zip.Entries()) u.recorded.push_back(e.name + "=" + e.fullPath);
        // The order of the lines is not the archive's: the same files go to
        // the same places.
        std::sort(u.recorded.begin(), u.recorded.end());
        const std::string after = LogText();
        log = after.size() >= before.size() ? after.substr(before.size()) : after;
        return u;
    };
    std::string log;
    const Unpacked original = unpack(manifest, log);
    ASSERT_EQ(original.result, 1) << log;
    ASSERT_EQ(original.files.size(), 3u);
    ASSERT_EQ(original.recorded.size(), 3u);
    ASSERT_EQ(original.model, dir / "out/plant.kv");

    int slipped = 0;
    const std::vector<linemutants::Mutant> mutants = linemutants::Mutants(manifest);
    for (const linemutants::Mutant& m : mutants) {
        const Unpacked got = unpack(m.text, log);
        const bool named = linemutants::NamesLine(log, m.line) && log.find("plant.kvz") != std::string::npos;
        bool fine;
        if (got.result == 0) {
            // A line left out cannot be named: the entry it listed is.
            bool namesEntry = false;
            for (const char* entry : {"\"plant.kv\"", "\"plant.exp\"", "\"data/table.n\""})
                namesEntry = namesEntry || log.find(entry) != std::string::npos;
            fine = (named || (namesEntry && log.find("plant.kvz") != std::string::npos)) && got.files.empty();
            EXPECT_TRUE(fine) << "line " << m.line << " " << m.what << ": refused with \"" << log << "\"";
        } else {
            fine = got == original || named;
            EXPECT_TRUE(fine) << "line " << m.line << " " << m.what << ": unpacked otherwise without a word";
        }
        if (!fine) ++slipped;
    }
    EXPECT_EQ(slipped, 0) << "of " << mutants.size() << " mutants";
}

}  // namespace
