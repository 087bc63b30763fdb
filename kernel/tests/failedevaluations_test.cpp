// An evaluation that meets a run error (a table look-up, a matrix
// instruction, "plf") or a domain error leaves values of earlier evaluations
// in the variables after the failing instruction. Its point is no row: a
// start whose lists meet one cannot be made (Initialize gives 0), and a run
// that meets one ends before the point, marked (evaluationFailed, or
// everythingOk 0 for a thrown error) so that the recorder takes no row of it.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/instructions/matrixinstructions.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/texttable.h"
#include "runcases.h"

namespace {

using kerneltest::Outputs;
using runcases::Method;

enum class Kind { table, matrix, plf, domain };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::table: return "table";
    case Kind::matrix: return "matrix";
    case Kind::plf: return "plf";
    default: return "domain";
    }
}

// The error each kind ends with.
const char* ErrorOf(Kind kind)
{
    switch (kind) {
    case Kind::table: return "Error reading datafile: ";
    case Kind::matrix: return "Error during simulation:\nMatrix calculation error in inverse instruction";
    case Kind::plf: return "Error during simulation:\nArray index out of bounds. index is 11, and should be between 1 and 3";
    default: return "bad argument for log instruction";
    }
}

// The errors reported, a line each.
std::string Errors()
{
    std::string errors;
    for (const auto& o : Outputs())
        if (o.kind == 'e') errors += o.text + "\n";
    return errors;
}

enum class Where { initList, outputList, outputsAfterTwo, firing };

// x' = 1 from 0 by Euler's step 0.5; the maker of `kind` fails where `fail`
// is 1. `fail` is 1 from the start (Where::initList, Where::outputList),
// once the time passes 2.25 (outputsAfterTwo) or as the pulse of a time
// event at 2.25 (firing). The maker stands in the init list, the output
// list, or for the firing in the dynamic list, which the firing evaluates.
struct Bench {
    Simulator s;
    Method method;
    double one = 1.0, ten = 10.0, four = 4.0, minusTwo = -2.0, low = 1.0, high = 3.0, at = 2.25;
    double t = 0.0, fail = 0.0, selector = 0.0, result = 0.0, table = 0.0;
    std::vector<double> singular = {1.0, 1.0, 1.0, 2.0};  // [1 1; 1 2 - fail]
    std::vector<double> inverse = std::vector<double>(4, 0.0);
    MatrixOperand q{nullptr, 2, 2}, p{nullptr, 2, 2};

    Bench(Kind kind, Where where, const std::string& tablePath)
    {
        q.data = singular.data();
        p.data = inverse.data();
        table = platform::StoreText(tablePath.c_str());
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        auto add = [&](const char* m, double* a, double* b, double* c) {
            if (where == Where::initList) s.AddInitInstruction(m, a, b, c);
            else if (where == Where::firing) s.AddDynamicInstruction(m, a, b, c);
            else s.AddOutputInstruction(m, a, b, c);
        };
        switch (where) {
        case Where::initList:
        case Where::outputList: s.AddInitInstruction("mov", &fail, &one, nullptr); break;
        case Where::outputsAfterTwo:
            s.AddOutputInstruction("tim", &t, nullptr, nullptr);
            s.AddOutputInstruction("tgt", &fail, &t, &at);
            break;
        case Where::firing: s.AddDynamicInstruction("timeEvent", &fail, &at, nullptr); break;
        }
        switch (kind) {
        case Kind::table:  // column 1 + 4 fail of a table of 3 columns
            add("mul", &selector, &fail, &four);
            add("add", &selector, &selector, &one);
            add("inp", &result, &table, &selector);
            break;
        case Kind::matrix:
            add("sub", &singular[3], &low, &fail);
            add("add", &singular[3], &singular[3], &one);
            add("minverse", reinterpret_cast<double*>(&p), reinterpret_cast<double*>(&q), nullptr);
            break;
        case Kind::plf:  // index 1 + 10 fail, between 1 and 3
            add("mul", &selector, &fail, &ten);
            add("add", &selector, &selector, &one);
            add("plf", &selector, &low, &high);
            break;
        case Kind::domain:  // log of 1 - 2 fail
            add("mul", &selector, &fail, &minusTwo);
            add("add", &selector, &selector, &one);
            add("log", &result, &selector, nullptr);
            break;
        }
        method.reset(MethodFactory::Create("Euler", &s));
        MethodFactory::SetStep(*method, 0.5);
        s.SetIntegrationMethod(method.get());
    }
    ~Bench()
    {
        s.SetIntegrationMethod(nullptr);
        platform::ReleaseText(table);
    }
};

class FailedEvaluations : public kerneltest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FreeTableFiles();
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_failedevaluations_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        table = (directory / "cols.txt").string();
        std::ofstream(table) << "0 1 10\n4 5 50\n";
    }
    void TearDown() override
    {
        FreeTableFiles();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    std::filesystem::path directory;
    std::string table;
};

const Kind kKinds[] = {Kind::table, Kind::matrix, Kind::plf, Kind::domain};

// A start list, or the output list of the start's first evaluation, that
// meets an error: the start is not made. The same lists without the error
// start.
TEST_F(FailedEvaluations, AStartWhoseListsMeetAnErrorIsNotMade)
{
    for (Where where : {Where::initList, Where::outputList})
        for (Kind kind : kKinds) {
            const std::string what =
                std::string(KindName(kind)) + (where == Where::initList ? " in the start list" : " in the outputs");
            Outputs().clear();
            FreeTableFiles();
            Bench b(kind, where, table);
            EXPECT_EQ(b.s.Initialize(0.0, 4.0), 0) << what;
            EXPECT_NE(Errors().find(ErrorOf(kind)), std::string::npos) << what << ": " << Errors();
        }
    for (Kind kind : kKinds) {
        Outputs().clear();
        FreeTableFiles();
        Bench b(kind, Where::outputsAfterTwo, table);
        EXPECT_EQ(b.s.Initialize(0.0, 4.0), 1) << KindName(kind);
        EXPECT_EQ(b.s.evaluationFailed, 0) << KindName(kind);
        EXPECT_EQ(Errors(), "") << KindName(kind);
    }
}

// The points the run loop hands on as rows (calls that went on) end with
// the last whole one; the run ends on the call that met the error and
// leaves its point marked, so that the recorder's finish row is not taken
// there: at 2.5 where the output list fails, at the firing of the event at
// 2.25 (whose point before the firing is the last row).
TEST_F(FailedEvaluations, APointWhoseEvaluationMetAnErrorIsNoRow)
{
    for (Where where : {Where::outputsAfterTwo, Where::firing})
        for (bool warp : {false, true})
            for (Kind kind : kKinds) {
                const std::string what = std::string(KindName(kind)) +
                                         (where == Where::firing ? " in a firing" : " in the outputs") +
                                         (warp ? " (warp)" : "");
                Outputs().clear();
                FreeTableFiles();
                Bench b(kind, where, table);
                b.s.SetWarp(warp ? 1 : 0);
                ASSERT_EQ(b.s.Initialize(0.0, 4.0), 1) << what << ": " << Errors();
                std::vector<double> rows;
                int calls = 0;
                while (calls++ < 100 && b.s.OneSimulationStep()) rows.push_back(b.s.time);
                ASSERT_FALSE(rows.empty()) << what;
                EXPECT_EQ(rows.back(), where == Where::firing ? 2.25 : 2.0) << what;
                EXPECT_EQ(std::count(rows.begin(), rows.end(), rows.back()), 1) << what;
                // What the recorder reads before it takes the point the run
                // ended at as its last row.
                EXPECT_TRUE(b.s.evaluationFailed == 1 || b.s.everythingOk == 0) << what;
                EXPECT_NE(Errors().find(ErrorOf(kind)), std::string::npos) << what << ": " << Errors();
                b.s.TerminateWarp();
            }
}

}  // namespace
