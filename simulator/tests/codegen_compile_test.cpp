// Generated C code of models, compiled with the system's C compiler and run,
// gives the results of the interpreted model (the driver's Euler run).
//
// The test plays the front end: it turns the instruction lists of a model
// file into C statements and hands them to the generator as tokens, as a
// front end does through AddCCodeKeyword, and generates with the shipped
// Plain C target, whose post-command compiles the program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/testhosts.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/tests/codegentest.h"

// Passed to posix_spawn so that the started programs inherit the test's environment. POSIX leaves
// its declaration to the program.
extern char** environ;

namespace {

using codegentest::ReadFile;
using codegentest::ScratchFolder;
using codegentest::WriteFile;

// The counts and instruction lists of a model file, as C text.
struct ModelCode {
    std::map<std::string, int> counts;  // by section
    // Kept in the order of the model's #DVariable section. They become the CSV header of the
    // generated program and later the columns to compare.
    std::vector<std::string> outputNames;
    // Each holds finished C statements, one to a line, ready to be put into the template as a
    // token's value.
    std::string initial, dynamic, outputs;
};

// Turns an operand into C: "s0" becomes "s[0]" and "0.5" becomes "(0.5)". The brackets keep a
// negative number apart from the operator in front of it.
std::string CellOrNumber(const std::string& word)
{
    static const std::map<char, const char*> arrays = {{'P', "P"}, {'V', "V"}, {'s', "s"}, {'R', "R"}, {'U', "U"}};
    const auto it = arrays.find(word[0]);
    if (it != arrays.end() && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1])))
        return std::string(it->second) + "[" + word.substr(1) + "]";
    // strtod stops at the first character it cannot use, so anything but the end of the word there
    // means it was not a number. ADD_FAILURE marks the test as failed but lets the translation go
    // on.
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    if (*end != '\0') ADD_FAILURE() << "operand the test cannot translate: " << word;
    return "(" + word + ")";
}

// The first operand is the target and the rest are sources: "sub U2 U2 s0" becomes "U[2] = U[2] -
// s[0];". Operands an instruction lacks stay empty and are not looked at.
std::string Statement(const std::string& line)
{
    std::istringstream in(line);
    std::string op, a, b, c;
    in >> op >> a >> b >> c;
    static const std::map<std::string, const char*> binary = {{"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"}};
    // "abs" maps to fabs because C's abs works on integers and would cut off the fraction.
    static const std::map<std::string, const char*> unary = {{"sin", "sin"}, {"cos", "cos"}, {"exp", "exp"},
                                                             {"abs", "fabs"}};
    const std::string target = CellOrNumber(a);
    if (op == "mov") return "    " + target + " = " + CellOrNumber(b) + ";";
    if (op == "tim") return "    " + target + " = time;";
    if (binary.count(op)) return "    " + target + " = " + CellOrNumber(b) + " " + binary.at(op) + " " + CellOrNumber(c) + ";";
    if (unary.count(op)) return "    " + target + " = " + unary.at(op) + "(" + CellOrNumber(b) + ");";
    ADD_FAILURE() << "instruction the test cannot translate: " << line;
    return "";
}

// Reads the file section by section. A heading such as "#Edynamic 5" gives the name and the number
// of lines that belong to it, and those lines are then collected or passed over.
ModelCode TranslateModel(const std::string& text)
{
    ModelCode code;
    std::istringstream in(text);
    std::string line;
    // Points at the text being filled, and is null in sections that hold no instructions.
    std::string* list = nullptr;
    std::string section;
    int remaining = 0;
    while (std::getline(in, line)) {
        // Drops the carriage return of files with Windows line ends, which would otherwise stick
        // to an output's name or the last operand.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#D", 0) == 0 || line.rfind("#E", 0) == 0) {
            std::istringstream words(line);
            words >> section >> remaining;
            code.counts[section] = remaining;
            list = section == "#EInitial" ? &code.initial
                   : section == "#Edynamic" ? &code.dynamic
                   : section == "#Eoutputs" ? &code.outputs
                                            : nullptr;
            continue;
        }
        // Skips lines that belong to no section, such as the model's title before the first
        // heading, and lines beyond the count a heading announced.
        if (remaining <= 0) continue;
        --remaining;
        // An entry reads "#real y"; the name is what follows the first blank.
        if (section == "#DVariable") code.outputNames.push_back(line.substr(line.find(' ') + 1));
        if (list) *list += Statement(line) + "\n";
    }
    return code;
}

// Runs a program and waits; its standard output goes to `output`.
int RunProgram(const std::vector<std::string>& args, const std::string& output)
{
    std::vector<char*> argv;
    // posix_spawn wants pointers to non-const characters. They point into the strings of args,
    // which outlive the call.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 in the child alone, so the test's own output is left as it
    // was. An older file is emptied first.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // Does not search PATH, so args[0] has to be a path; that is why CompilerPath returns the full
    // one. The result is an error number, and nonzero means no child to wait for.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal counts as -1, which no normal exit status can be, since those
    // run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Table = std::map<std::string, std::vector<double>>;

// Stores the values by column name, so the two files can be compared even if their columns come in
// a different order. Cells beyond the header's columns are ignored, and an empty file gives an
// empty table.
Table ReadCsv(const std::string& path)
{
    std::istringstream in(ReadFile(path));
    std::string line;
    std::vector<std::string> names;
    Table table;
    if (std::getline(in, line)) {
        std::istringstream header(line);
        for (std::string name; std::getline(header, name, ',');) names.push_back(name);
    }
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::size_t column = 0;
        for (std::string cell; std::getline(row, cell, ',') && column < names.size(); ++column)
            table[names[column]].push_back(std::strtod(cell.c_str(), nullptr));
    }
    return table;
}

// Generates the Plain C program of a model's code into `folder` (its
// post-command compiles it).
void Generate(const ModelCode& code, const std::string& name, const std::string& folder)
{
    CCodeGenerator generator;
    std::vector<std::string> errors;
    // The texts are gathered so that a failed generation can show the first of them as its reason.
    generator.SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    generator.SetExperimentNameSource([&] { return name; });
    // A failed ASSERT returns from this function but not from the test that called it. Callers
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(generator.LoadTargetsFile(KVX_CCODE_TARGETS), 1);
    generator.SelectTarget(0);
    ASSERT_NE(generator.GetSelectedTarget(), nullptr);
    generator.GetSelectedTarget()->SetTargetDirectory(folder);

    // A section the model does not have counts as 0.
    auto count = [&](const char* section) { return code.counts.count(section) ? code.counts.at(section) : 0; };
    // Writes an initialiser list: zeros(3) gives "0, 0, 0". For 0 it still gives a single "0", to
    // fit the arrays that are never shorter than one.
    auto zeros = [](int n) {
        std::string text = "0";
        for (int i = 1; i < n; ++i) text += ", 0";
        return text;
    };
    std::string header;
    for (const std::string& output : code.outputNames) header += (header.empty() ? "" : ",") + output;
    const int states = count("#Dstate_ind");
    // Array sizes are raised to at least 1, since standard C has no arrays of length zero. Finish
    // time and step size must agree with the driver's arguments in the comparison test: 2 and
    // 0.01.
    const std::map<std::string, std::string> tokens = {
        {"STATE_COUNT", std::to_string(std::max(states, 1))},
        {"OUTPUT_COUNT", std::to_string(code.outputNames.size())},
        {"PARAMETER_COUNT", std::to_string(std::max(count("#DParam"), 1))},
        {"PARAMETER_VALUES", zeros(count("#DParam"))},
        {"UNNAMED_COUNT", std::to_string(std::max(count("#DUnnamed"), 1))},
        {"INITIAL_STATES", zeros(states)},
        {"INITIAL_CODE", code.initial},
        {"DYNAMIC_CODE", code.dynamic},
        {"OUTPUT_CODE", code.outputs},
        {"OUTPUT_HEADER", header},
        {"START_TIME", "0.0"},
        {"FINISH_TIME", "2.0"},
        {"STEP_SIZE", "0.01"},
    };
    for (const auto& [token, value] : tokens) generator.SetToken(token, value);

    platform::RecordingMessageHost boxes;
    // The answer has to be lined up before Generate runs, because the question comes up during the
    // call.
    boxes.ScriptAnswer(platform::IDYES);  // create the output folder
    ASSERT_EQ(generator.Generate(), 1) << (errors.empty() ? "" : errors[0]);
}

// The C compiler's path on PATH; empty when there is none.
std::string CompilerPath()
{
    // getenv gives null when PATH is not set; the empty text used instead leaves no folder to look
    // in.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/cc").c_str(), X_OK) == 0) return folder + "/cc";
    return {};
}

struct ModelCase {
    const char* name;
    std::string text;  // the model file; empty: the shipped example
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class GeneratedCodeTest : public ::testing::TestWithParam<ModelCase> {};

// Runs one model twice, as a compiled program and through the driver's Euler method, and compares
// the two CSV files row by row.
TEST_P(GeneratedCodeTest, CompiledProgramMatchesInterpretedRun)
{
    // A missing compiler fails the test, while a missing driver skips it: the driver is a separate
    // program that may not have been built yet.
    if (CompilerPath().empty()) GTEST_FAIL() << "no C compiler (cc) on PATH: install the Debian package gcc";
    if (::access(KVX_KORVEX_DRIVER, X_OK) != 0) GTEST_SKIP() << "the korvex driver is not built";
    ScratchFolder dir(std::string("compile_") + GetParam().name);
    std::string modelPath = std::string(KVX_EXAMPLES_DIR) + "/massspring.l";
    if (!GetParam().text.empty()) {
        modelPath = dir / "model.l";
        WriteFile(modelPath, GetParam().text);
    }
    const ModelCode code = TranslateModel(ReadFile(modelPath));
    ASSERT_FALSE(code.outputNames.empty());

    ASSERT_NO_FATAL_FAILURE(Generate(code, GetParam().name, dir / "out"));
    ASSERT_EQ(::access((dir / "out/model").c_str(), X_OK), 0) << "the post-command made no program";

    ASSERT_EQ(RunProgram({dir / "out/model"}, dir / "generated.csv"), 0);
    // Method, step and finish time repeat what Generate puts into the program. The values go to
    // the CSV file, and what the driver prints goes to a file of its own.
    ASSERT_EQ(RunProgram({KVX_KORVEX_DRIVER, "run", modelPath, "--method", "Euler", "--step", "0.01", "--finish", "2",
                   "--csv", dir / "interpreted.csv"},
                  dir / "driver.txt"),
              0);
    const Table generated = ReadCsv(dir / "generated.csv");
    const Table interpreted = ReadCsv(dir / "interpreted.csv");
    // 2.0 / 0.01 is 200 steps, and the starting point makes 201 rows.
    ASSERT_EQ(generated.at("time").size(), 201u);
    // Checked before at() is used, which would throw on a missing column instead of giving a test
    // failure.
    ASSERT_EQ(interpreted.count("time"), 1u);
    ASSERT_EQ(interpreted.at("time").size(), generated.at("time").size());
    for (const std::string& name : code.outputNames) {
        ASSERT_EQ(interpreted.count(name), 1u) << name;
        double worst = 0.0, largest = 0.0;
        for (std::size_t i = 0; i < generated.at(name).size(); ++i) {
            EXPECT_NEAR(generated.at("time")[i], interpreted.at("time")[i], 1e-12);
            worst = std::max(worst, std::fabs(generated.at(name)[i] - interpreted.at(name)[i]));
            largest = std::max(largest, std::fabs(interpreted.at(name)[i]));
        }
        // Guards against an empty success: two runs that both stay at zero would agree perfectly.
        EXPECT_GT(largest, 0.1) << name << " never moves";
        // Same steps in the same order: only rounding may differ.
        EXPECT_LT(worst, 1e-12) << name;
    }
}

// The lag model sets U3 to 0.5 and U4 to 2, then computes the rate as (sin(time) * 2 - s0) / 0.5.
// Its first output is the state and its second the sine. The strict compile test takes this model
// by its index 1, so the order matters.
const ModelCase kModels[] = {
    {"massspring", ""},
    {"lag",
     "Model lag version 1\n"
     "#DParam 2\n#real tau\n#real gain\n"
     "#DIncond 0\n"
     "#DVariable 2\n#real y\n#real u\n"
     "#Dstate_ind 1\n#real ys\n"
     "#DRate_ind 1\n#real dy\n"
     "#DUnnamed 5\n#real\n#real\n#real\n#real\n#real\n"
     "#EInitial 2\nmov U3 0.5\nmov U4 2\n"
     "#Edynamic 5\ntim U0\nsin U1 U0\nmul U2 U1 U4\nsub U2 U2 s0\ndiv R0 U2 U3\n"
     "#Eoutputs 2\nmov V0 s0\nmov V1 U1\n"},
};

INSTANTIATE_TEST_SUITE_P(Models, GeneratedCodeTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// The code generated for the examples' models (one without unnamed cells
// among them) compiles as C99 with every warning an error.
TEST(GeneratedCode, OfTheExamplesCompilesWithoutWarnings)
{
    const std::string compiler = CompilerPath();
    if (compiler.empty()) GTEST_FAIL() << "no C compiler (cc) on PATH: install the Debian package gcc";
    // The pair's first part names the scratch folder and the experiment, the second is the model's
    // text. Here the models are compiled but not run, so no driver is needed.
    const std::vector<std::pair<std::string, std::string>> models = {
        {"massspring", ReadFile(std::string(KVX_EXAMPLES_DIR) + "/massspring.l")},
        {"cooling", ReadFile(std::string(KVX_EXAMPLES_DIR) + "/../docs/examples/cooling.l")},
        {"lag", kModels[1].text},
        // No unnamed cells: the template's array of them is used by no line.
        {"decay", "Model decay version 1\n#DParam 1\n#real k\n#DVariable 1\n#real y\n#Dstate_ind 1\n#real x\n"
                  "#DRate_ind 1\n#real dx\n#EInitial 1\nmov P0 0.5\n#Edynamic 1\nmul R0 s0 P0\n"
                  "#Eoutputs 1\nmov V0 s0\n"},
    };
    for (const auto& [name, text] : models) {
        // Adds the model's name to every failure in this round, since the loop runs the same
        // checks for all models.
        SCOPED_TRACE(name);
        ScratchFolder dir("strict_" + name);
        const ModelCode code = TranslateModel(text);
        ASSERT_FALSE(code.outputNames.empty());
        ASSERT_NO_FATAL_FAILURE(Generate(code, name, dir / "out"));
        const std::string out = dir / "out";
        // With -c the file is compiled to an object without linking, so model.c and main.c are
        // each judged alone. -Werror turns a warning into a nonzero exit status, which is what the
        // check sees.
        EXPECT_EQ(RunProgram({compiler, "-std=c99", "-Wall", "-Wextra", "-Werror", "-c", out + "/model.c", "-o",
                              dir / "model.o"},
                             dir / "model.txt"),
                  0)
            << ReadFile(dir / "model.txt");
        EXPECT_EQ(RunProgram({compiler, "-std=c99", "-Wall", "-Wextra", "-Werror", "-c", out + "/main.c", "-o",
                              dir / "main.o"},
                             dir / "main.txt"),
                  0);
    }
}

}  // namespace
