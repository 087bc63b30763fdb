// Every line of a text data file and every record of a binary one that the
// system writes, mutated: lines deleted, doubled, swapped with the next,
// cut, with text appended, each number replaced by 1e400, nan, nothing,
// 0x10 and 1,5; the binary file cut at every byte, its count changed, each
// record doubled or left out. Each mutant read back is refused naming its
// line (byte), read to the same run, or warned about naming its place;
// the only others are files as valid as the one written: fewer rows (a row
// deleted, the file cut at a row's end: nothing counts the rows), two
// names in another order, a value that reads as nan (the writer's NaN) and
// a number cut to another number.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/linemutants.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "datafilemodeltest.h"
#include "testfiles.h"

namespace {

namespace fs = std::filesystem;

class DataFileMutants : public simtest::DataFileModelTest {
protected:
    DataFileMutants() : DataFileModelTest("datafilemutants") {}

    // The file the system writes of a recorded run of four rows, one value
    // of them NaN, in the form asked.
    std::string Written(bool asText)
    {
        PlotManagerCreateNewRun(M()->GetPlotManager());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (auto [t, x] : {std::pair{0.0, 1.0}, {0.01, 0.99}, {0.02, nan}, {0.03, 0.970299}}) {
            Recorded("time")->Record(t);
            Recorded("x")->Record(x);
        }
        files->AddWriteColumn("x");
        files->writeAsText = asText ? 1 : 0;
        files->writeFileName = "written.n";
        EXPECT_EQ(files->ExportRecordedData(), 1);
        return testfiles::ReadAll((dir / "written.n").string());
    }

    // What a read of the bytes gives: its result, the read columns and
    // the values of the new run; and what the log said since.
    struct Reading {
        std::string state;
        std::vector<std::string> errors, warnings;
    };
    Reading Read(const std::string& bytes)
    {
        std::ofstream(dir / "mutant.n", std::ios::binary) << bytes;
        files->readFileName = "mutant.n";
        const std::string marker = "mutant " + std::to_string(++marks);
        PostLogInfo(marker.c_str());
        int result = 0;
        {
            platform::SingleLock lock(GlobalSimulationMutex());
            EXPECT_TRUE(lock.Lock(kCommandLockWaitMs));
            result = files->ReadDataFile();
        }
        Reading r;
        std::ostringstream out;
        out.precision(17);
        out << "result " << result << " columns";
        for (const std::string& name : files->ReadColumnNames()) out << " " << name;
        if (result)
            for (const char* name : {"time", "x"}) {
                const SampleArray& run = *Recorded(name)->GetRun(0);
                out << "\n" << name << ":";
                for (int i = 0; i < run.GetSize(); ++i) out << " " << run[i];
            }
        r.state = out.str();
        LogSnapshot log;
        EXPECT_TRUE(GetLogSnapshot(log));
        const std::size_t from = log.text.rfind(marker + "\r\n");
        std::istringstream lines(from == std::string::npos ? std::string() : log.text.substr(from));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Error: ", 0) == 0) r.errors.push_back(line);
            if (line.rfind("Warning: ", 0) == 0) r.warnings.push_back(line);
        }
        return r;
    }

    int marks = 0;
};

bool NamesNear(const std::vector<std::string>& texts, int line, int before, int after)
{
    for (const std::string& t : texts)
        for (int l = line - before; l <= line + after; ++l)
            if (linemutants::NamesLine(t, l)) return true;
    return false;
}

TEST_F(DataFileMutants, EveryMutatedLineOfATextFileIsRefusedWarnedOrReadTheSame)
{
    const std::string written = Written(true);
    ASSERT_EQ(written.rfind("t\r\n2\r\n\"time\"\r\n\"x\"\r\n0\t1\r\n", 0), 0u) << written;
    const Reading original = Read(written);
    ASSERT_TRUE(original.errors.empty() && original.warnings.empty()) << original.state;
    ASSERT_NE(original.state.find("x: 1 0.98999999999999999 nan 0.97029900000000002"), std::string::npos)
        << original.state;
    const std::vector<std::string> lines = linemutants::Lines(written);
    auto isName = [&](int line) { return line >= 3 && line <= 4; };
    auto isRow = [&](int line) { return line >= 5 && !lines[static_cast<std::size_t>(line - 1)].empty() &&
                                        lines[static_cast<std::size_t>(line - 1)] != "\r"; };
    int refused = 0, warned = 0, slipped = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(written)) {
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what + ": " + lines[m.line - 1]);
        const Reading r = Read(m.text);
        const bool moved = m.what == "deleted" || m.what == "doubled" || m.what == "swapped with the next";
        if (!r.errors.empty()) {
            ++refused;
            // A line that goes or moves is found where the words no longer fit.
            std::vector<std::string> told = r.errors;
            told.insert(told.end(), r.warnings.begin(), r.warnings.end());
            if (!NamesNear(told, m.line, moved ? 1 : 0, moved ? 2 : 0)) {
                ++slipped;
                ADD_FAILURE() << r.errors.front();
            }
            continue;
        }
        if (r.state == original.state) continue;
        if (!r.warnings.empty() && NamesNear(r.warnings, m.line, moved ? 1 : 0, moved ? 2 : 0)) {
            ++warned;
            continue;
        }
        // As valid as the file written: fewer rows, the names in another
        // order, a value that reads as the writer's NaN.
        if (m.what == "deleted" && isRow(m.line)) continue;
        if (m.what == "swapped with the next" && isName(m.line) && isName(m.line + 1)) continue;
        if (m.what.find("-> 'nan'") != std::string::npos && isRow(m.line)) continue;
        // A row's last number cut is another number.
        if (m.what == "cut" && isRow(m.line) &&
            linemutants::Numbers(linemutants::Lines(m.text)[static_cast<std::size_t>(m.line - 1)]).size() ==
                linemutants::Numbers(lines[static_cast<std::size_t>(m.line - 1)]).size())
            continue;
        ++slipped;
        ADD_FAILURE() << "read silently to another state:\n"
                      << r.state << "\nexpected:\n"
                      << original.state << (r.warnings.empty() ? "" : "\n" + r.warnings.front());
    }
    EXPECT_EQ(slipped, 0);
    EXPECT_GT(refused, 20);
    EXPECT_GT(warned, 5);
}

// The records of the binary form: 'b', the count (4 bytes), each name
// between double quotes, each row of two doubles.
TEST_F(DataFileMutants, EveryCutAndChangedRecordOfABinaryFileIsRefusedWarnedOrReadTheSame)
{
    const std::string written = Written(false);
    const std::size_t header = 1 + 4 + std::strlen("\"time\"\"x\"");
    ASSERT_EQ(written.size(), header + 4 * 16);
    const Reading original = Read(written);
    ASSERT_TRUE(original.errors.empty() && original.warnings.empty()) << original.state;
    struct Mutant {
        std::string bytes, what;
        bool asValid;  // a file as valid as the one written (fewer rows)
    };
    std::vector<Mutant> mutants;
    std::vector<std::size_t> records = {0, 1, 5, 11};  // where each record begins
    for (std::size_t at = header; at <= written.size(); at += 16) records.push_back(at);
    for (std::size_t cut = 0; cut < written.size(); ++cut) {
        // No byte at all: a file without header or row.
        const bool atRowEnd = cut == 0 || (cut >= header && (cut - header) % 16 == 0);
        mutants.push_back({written.substr(0, cut), "cut at byte " + std::to_string(cut), atRowEnd});
    }
    for (std::int32_t count : {0, 1, 3, -1, 0x7fffffff}) {
        std::string bytes = written;
        std::memcpy(&bytes[1], &count, 4);
        mutants.push_back({bytes, "count " + std::to_string(count), false});
    }
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        const std::size_t from = records[i], length = records[i + 1] - records[i];
        std::string doubled = written, left = written;
        doubled.insert(from, written.substr(from, length));
        left.erase(from, length);
        mutants.push_back({doubled, "record at byte " + std::to_string(from) + " doubled", false});
        mutants.push_back({left, "record at byte " + std::to_string(from) + " left out", from >= header});
    }
    int refused = 0, warned = 0, slipped = 0;
    for (const Mutant& m : mutants) {
        SCOPED_TRACE(m.what);
        const Reading r = Read(m.bytes);
        auto namesByte = [](const std::vector<std::string>& texts) {
            for (const std::string& t : texts)
                if (t.find("byte ") != std::string::npos) return true;
            return false;
        };
        if (!r.errors.empty()) {
            ++refused;
            if (!namesByte(r.errors)) {
                ++slipped;
                ADD_FAILURE() << r.errors.front();
            }
            continue;
        }
        if (r.state == original.state || m.asValid) continue;
        if (namesByte(r.warnings)) {
            ++warned;
            continue;
        }
        ++slipped;
        ADD_FAILURE() << "read silently to another state:\n" << r.state << "\nexpected:\n" << original.state;
    }
    EXPECT_EQ(slipped, 0);
    EXPECT_GT(refused, 10);
    EXPECT_GT(warned, 10);
}

}  // namespace
