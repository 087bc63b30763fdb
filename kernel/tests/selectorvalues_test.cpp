// Model values that select something: the column of "inp", "in2" and "in3",
// the index "plf" checks, the discrete system of "sampletime" and of a
// trigger. An ordinary number is truncated toward zero; NaN, an infinity or
// a number outside the 32-bit range selects nothing and ends the run, named
// as given, in an interpreted list and in a warp-compiled one alike. Each
// refused value below wraps (modulo 2^32, as a plain integer conversion
// takes it) onto a column, index or system that exists.
//
// Not selectors, and read with the plain conversion: branch distances
// (numbers of the model file, checked at the load) and random seeds.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "kernel/events/eventinstructions.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/texttable.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

constexpr double kUntouched = -12345.0;
const double kInf = std::numeric_limits<double>::infinity();

enum class Place { inp, in2, in3, plf, sampletime, trigger };

const char* PlaceName(Place place)
{
    switch (place) {
    case Place::inp: return "inp";
    case Place::in2: return "in2";
    case Place::in3: return "in3";
    case Place::plf: return "plf";
    case Place::sampletime: return "sampletime";
    default: return "trigger";
    }
}

// What one instruction did with a selector value.
struct Outcome {
    int stop = 0;
    double result = kUntouched;  // the result cell (plf: 1 when the check passed)
    int triggered = -1;          // the discrete system a trigger reached, or -1
    std::string errors;          // the error outputs, one a line
};

class SelectorValues : public kerneltest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FreeTableFiles();
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_selectors_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        // Three columns (t, a, b): a = 1 + t, b = 10 + 10 t.
        table = (directory / "cols.txt").string();
        std::ofstream(table) << "0 1 10\n1 2 20\n2 3 30\n3 4 40\n";
        tableName = platform::StoreText(table.c_str());
    }
    void TearDown() override
    {
        FreeTableFiles();
        platform::ReleaseText(tableName);
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Runs the place's instruction with `value` as its selector in a list
    // of its own, compiled when `warp`.
    Outcome Run(Place place, double value, bool warp)
    {
        Outputs().clear();
        FreeTableFiles();
        Simulator s;
        MyCString first("first"), second("second");
        const bool triggered = place == Place::trigger;
        s.SetDiscreteTimeInterval(s.CreateDiscreteSystem(first, triggered ? 1 : 0), 0.25);
        s.SetDiscreteTimeInterval(s.CreateDiscreteSystem(second, triggered ? 1 : 0), 0.5);
        s.time = 1.5;
        s.initializing = 1;
        s.warp = warp ? 1 : 0;
        double cells[5] = {kUntouched, 0.0, value, 0.0, 0.0};
        Outcome outcome;
        {
            InstructionList list(&s);
            Instruction* made = nullptr;
            switch (place) {
            case Place::inp:
            case Place::in2:
            case Place::in3:
                cells[1] = tableName;
                made = list.AddInstruction(PlaceName(place), &cells[0], &cells[1], &cells[2]);
                break;
            case Place::plf:
                // plf index 0 3, then result = 1 when the check let the pass on.
                cells[3] = 3.0;
                cells[4] = 1.0;
                made = list.AddInstruction("plf", &cells[2], &cells[1], &cells[3]);
                list.AddInstruction("mov", &cells[0], &cells[4], nullptr);
                break;
            case Place::sampletime:
                made = list.AddInstruction("sampletime", &cells[0], &cells[2], nullptr);
                break;
            case Place::trigger:
                // A signal crossing zero from above between two passes.
                cells[1] = 1.0;
                made = list.AddInstruction("trigger", &cells[3], &cells[1], &cells[2]);
                break;
            }
            EXPECT_NE(made, nullptr) << PlaceName(place);
            if (!made) return outcome;
            if (warp) list.Compile();
            if (place == Place::trigger) {
                s.initializing = 0;
                s.initialCalculation = 0;
                list.Execute();
                static_cast<rstInstruction*>(made)->RememberState();
                cells[1] = -1.0;
                ++s.stepCount;
            }
            list.Execute();
        }
        outcome.stop = s.stopRequested;
        outcome.result = cells[0];
        for (int i = 0; i < s.discreteSystems.count; ++i)
            if (s.discreteSystems[i]->triggerPending) outcome.triggered = i;
        for (const Output& o : Outputs())
            if (o.kind == 'e') outcome.errors += o.text + "\n";
        return outcome;
    }

    std::filesystem::path directory;
    std::string table;
    double tableName = 0.0;
};

// The refusal of each place, with the value as its message names it.
std::string Refusal(Place place, const std::string& named)
{
    switch (place) {
    case Place::inp:
    case Place::in2:
    case Place::in3: return "where column " + named + " is asked for";
    case Place::plf: return "Array index out of bounds. index is " + named + ", and should be between 0 and 3";
    case Place::sampletime: return "Incorrect discrete index in sampletime instruction";
    default: return "Wrong discrete index given to trigger Discrete System";
    }
}

TEST_F(SelectorValues, NaNInfinitiesAndNumbersBeyond32BitsSelectNothingAndEndTheRun)
{
    const Place places[] = {Place::inp, Place::in2, Place::in3, Place::plf, Place::sampletime, Place::trigger};
    const struct {
        double value;
        const char* named;  // as a message names it
    } refused[] = {
        {4294967296.0, "4294967296"},     // wraps to 0
        {4294967297.0, "4294967297"},     // wraps to 1
        {-4294967295.0, "-4294967295"},   // wraps to 1
        {4294967298.7, "4294967298.7"},   // wraps to 2
        {2147483648.0, "2147483648"},     // wraps to -2^31
        {1e12, "1000000000000"},          // wraps to -727379968
        {1e19, "1e+19"},                  // 0 by the 64-bit conversion
        {1e300, "1e+300"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},           // the sign bit of 0/0's NaN is not shown
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (bool warp : {false, true})
        for (Place place : places)
            for (const auto& r : refused) {
                const std::string what = std::string(PlaceName(place)) + " of " + r.named + (warp ? " (warp)" : "");
                const Outcome o = Run(place, r.value, warp);
                EXPECT_EQ(o.stop, 1) << what;
                EXPECT_EQ(kerneltest::Bits(o.result), kerneltest::Bits(kUntouched)) << what;
                EXPECT_EQ(o.triggered, -1) << what;
                EXPECT_NE(o.errors.find(Refusal(place, r.named)), std::string::npos) << what << ": " << o.errors;
            }
}

// Ordinary values are truncated toward zero as before; the last of each
// place lies outside and is refused with its truncation named.
TEST_F(SelectorValues, OrdinaryValuesAreTruncatedTowardZero)
{
    const struct {
        Place place;
        double value;
        double result;  // kUntouched where refused
        int triggered;
        const char* named;  // of a refusal
    } cases[] = {
        // At t = 1.5: column 0 the time, 1 = 1 + t, 2 = 10 + 10 t.
        {Place::inp, -0.9, 1.5, -1, ""},
        {Place::inp, 1.9, 2.5, -1, ""},
        {Place::inp, 2.0, 25.0, -1, ""},
        {Place::in2, 2147483647.0, kUntouched, -1, "2147483647"},
        {Place::inp, -1.5, kUntouched, -1, "-1"},
        {Place::in3, 3.0, kUntouched, -1, "3"},
        {Place::plf, -0.9, 1.0, -1, ""},
        {Place::plf, 3.9, 1.0, -1, ""},
        {Place::plf, -1.0, kUntouched, -1, "-1"},
        {Place::plf, -2147483648.5, kUntouched, -1, "-2147483648"},
        {Place::sampletime, -0.7, 0.25, -1, ""},
        {Place::sampletime, 1.5, 0.5, -1, ""},
        {Place::sampletime, 2.0, kUntouched, -1, ""},
        {Place::trigger, 1.9, kUntouched, 1, ""},
        {Place::trigger, -0.5, kUntouched, 0, ""},
        {Place::trigger, 2.0, kUntouched, -1, ""},
    };
    for (bool warp : {false, true})
        for (const auto& c : cases) {
            const std::string what = std::string(PlaceName(c.place)) + " of " + std::to_string(c.value) +
                                     (warp ? " (warp)" : "");
            const Outcome o = Run(c.place, c.value, warp);
            const bool refused = c.place == Place::trigger ? c.triggered < 0 : c.result == kUntouched;
            EXPECT_EQ(o.stop, refused ? 1 : 0) << what;
            if (c.place != Place::trigger) {
                EXPECT_EQ(kerneltest::Bits(o.result), kerneltest::Bits(c.result)) << what << ": " << o.result;
            }
            EXPECT_EQ(o.triggered, c.triggered) << what;
            if (refused) {
                EXPECT_NE(o.errors.find(Refusal(c.place, c.named)), std::string::npos) << what << ": " << o.errors;
            } else {
                EXPECT_EQ(o.errors, "") << what;
            }
        }
}

}  // namespace
