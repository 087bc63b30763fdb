// Packing a model and generating its C code are long calls of the model:
// StopSimulation ends them, and the archive or the set of generated files
// is left as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testhosts.h"
#include "simulator/codegen/ccodeexports.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/packing/simzipinterface.h"
#include "simulator/tests/codegentest.h"
#include "simulator/tests/simulatortest.h"

namespace {

using codegentest::ReadFile;
using codegentest::ScratchFolder;
using codegentest::WriteFile;
namespace fs = std::filesystem;

// The phases the long calls name, and a stop asked at the n-th of them.
std::atomic<int> looks{0};
std::atomic<int> stopAtLook{0};
std::atomic<bool> writingArchive{false};
void Watch(Model& model, const char* phase)
{
    if (std::string(phase) == "writing the archive") writingArchive = true;
    if (++looks == stopAtLook.load()) model.StopSimulation();
}

class LongCallStops : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        sim = CreateSimulator();
        model = CreateModelWithSimulator("plant", sim);
        ASSERT_GE(model, 0);
        looks = 0;
        stopAtLook = 0;
        writingArchive = false;
        Model::WatchCallPhases(&Watch);
    }
    void TearDown() override
    {
        Model::WatchCallPhases(nullptr);
        ClearModel(model);
        TablesTest::TearDown();
    }
    // The names in the folder that are not the listed files.
    std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& files)
    {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (std::find(files.begin(), files.end(), name) == files.end()) others.push_back(name);
        }
        return others;
    }

    int sim = -1;
    int model = -1;
};

// Two files of 400 lines of a thousand characters each, and a command after
// them that runs for long.
struct GenerationCase {
    const char* name;
    int stopAt;          // the look at which the stop is asked
    bool filesWritten;   // the new files are in place when it comes
};

class GenerationStops : public LongCallStops, public ::testing::WithParamInterface<GenerationCase> {};

TEST_P(GenerationStops, EndTheCallWithTheOldFilesKept)
{
    const GenerationCase& c = GetParam();
    ScratchFolder dir(std::string("stop_") + c.name);
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "%GEN% %LINE%\n";
    WriteFile(dir / "tpl/first.h", lines);
    WriteFile(dir / "tpl/out.c", lines);
    WriteFile(dir / "targets.ini", "[targets]\nt\n[t]\ntemplateDirectory = tpl\ntemplateFiles = first.h; out.c\n"
                                   "targetDirectory = " + (dir / "gen") + "\nnewLineCharacter = 1\n"
                                   "postCommand = sleep 30\n");
    CCodeGenerator* generator = GeneratorOfModel(model);
    ASSERT_NE(generator, nullptr);
    std::vector<std::string> errors;
    generator->SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    ASSERT_EQ(generator->LoadTargetsFile(dir / "targets.ini"), 1);
    generator->SelectTarget(0);
    generator->SetToken("LINE", std::string(1000, 'x'));
    platform::RecordingMessageHost boxes;
    boxes.ScriptAnswer(platform::IDYES);

    // The old set.
    WriteFile(dir / "gen/first.h", "old first\n");
    WriteFile(dir / "gen/out.c", "old out\n");

    generator->SetToken("GEN", "new");
    stopAtLook = c.stopAt;
    errors.clear();
    EXPECT_EQ(GenerateCCode(model), 0);
    EXPECT_GE(looks.load(), c.stopAt) << "the stop was never asked";
    ASSERT_FALSE(errors.empty());
    if (c.filesWritten) {
        EXPECT_EQ(errors.back(), "C-Code generation stopped in a command after the files were written");
        EXPECT_EQ(ReadFile(dir / "gen/first.h").substr(0, 4), "new ");
        EXPECT_EQ(ReadFile(dir / "gen/out.c").substr(0, 4), "new ");
    } else {
        EXPECT_EQ(errors.back(), "C-Code generation stopped: the files of the target are as they were");
        EXPECT_EQ(ReadFile(dir / "gen/first.h"), "old first\n");
        EXPECT_EQ(ReadFile(dir / "gen/out.c"), "old out\n");
    }
    EXPECT_EQ(Others(dir / "gen", {"first.h", "out.c"}), std::vector<std::string>()) << "temporaries left";
    // The call let go of the model: a stop finds nothing to stop.
    stopAtLook = 0;
    EXPECT_EQ(StopSimulation(model), 0);
}

// The generation looks once before it begins, at lines 1 to 800 (looks 2
// to 801), before each file is synced (802, 803), before the command (804)
// and every few milliseconds while it runs.
const GenerationCase kGenerationCases[] = {
    {"AtTheFirstLine", 1, false},
    {"InTheFirstFile", 300, false},
    {"InTheSecondFile", 600, false},
    {"BeforeTheSecondFileIsSynced", 803, false},
    {"InTheCommand", 830, true},
};

INSTANTIATE_TEST_SUITE_P(Moments, GenerationStops, ::testing::ValuesIn(kGenerationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop asked from another thread while the archive is compressed ends the
// pack, the old archive kept. The stop comes once the pack says it writes
// the archive; should the whole archive be written before it comes, the
// pack is tried again.
TEST_F(LongCallStops, PackingEndsWithTheOldArchiveKept)
{
    ScratchFolder dir("stop_pack");
    // 48 MiB that do not compress: libzip takes a while over them.
    std::string data(48u << 20, '\0');
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::memcpy(&data[i], &state, 8);
    }
    WriteFile(dir / "big.n", data);
    data.clear();
    WriteFile(dir / "small.n", "small\n");
    const std::string archive = dir / "plant.kvz";

    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
        SimZipInterface old(ModelFromIndex(model));
        old.AddFileNameCombination("small.n", (dir / "small.n").c_str());
        ASSERT_EQ(old.WritePackage(archive), 1) << old.GetLastError();
        const std::string before = ReadFile(archive);

        SimZipInterface zip(ModelFromIndex(model));
        zip.AddFileNameCombination("big.n", (dir / "big.n").c_str());
        writingArchive = false;
        std::thread stopper([&] {
            simtest::WaitFor([] { return writingArchive.load(); });
            StopSimulation(model);
        });
        const int packed = zip.WritePackage(archive);
        stopper.join();
        if (packed == 1) continue;
        answered = true;
        EXPECT_NE(zip.GetLastError().find("stopped: the archive is as it was"), std::string::npos)
            << zip.GetLastError();
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_EQ(Others(dir.Path(), {"plant.kvz", "big.n", "small.n"}), std::vector<std::string>());
    }
    EXPECT_TRUE(answered) << "the pack wrote its archive whole each time, the stop not seen";
}

}  // namespace
