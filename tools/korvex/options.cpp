/*
 * Turns the command line into a DriverOptions, or into one message naming the argument at fault.
 * ParseDriverOptions settles help and version first, takes the model file next, walks the options
 * after it, and ends with the checks that need the whole line. Once the action and the two
 * standard-output flags are set, it hands the list from DriverFiles to SharedFileError, which
 * compares the files with one another. The parser prints nothing itself: the first fault found
 * ends the parse and goes back in the error field.
 */
#include "tools/korvex/options.h"

#include <cmath>
#include <cstring>
#include <map>

#include "platform/cnumbers.h"
#include "tools/korvex/outputtarget.h"
#include "tools/korvex/plotoutput.h"
#include "tools/korvex/standardstreams.h"

// Written by hand beside the option lists in ParseDriverOptions: an option added there has to be
// added here as well.
const char* const kDriverUsage =
    "usage: korvex run MODEL.l [--experiment FILE.exp] [--method NAME] [--start T] [--finish T]\n"
    "                          [--step H] [--csv FILE] [--plot FILE [--plot-size WxH]\n"
    "                          [--plot-vars A,B,...]] [--warp] [--quiet]\n"
    "       korvex experiment MODEL.l --write FILE.exp [--experiment FILE.exp] [--method NAME]\n"
    "                          [--start T] [--finish T] [--step H] [--warp] [--quiet]\n"
    "       korvex run --help | korvex experiment --help | korvex --help | korvex --version\n";

// The exit codes quoted are 128 plus the signal's number: 2 for SIGINT gives 130, 15 for SIGTERM
// 143, 1 for SIGHUP 129.
const char* const kDriverMoreOptionsHelp =
    "--plot-vars A,B,... the variables the plot draws against time (default: the\n"
    "                model's output variables, or its states when it has none)\n"
    "--warp          runs the instruction lists compiled to machine code\n"
    "--quiet         leaves out the information lines of the model's log on\n"
    "                standard error (its errors and warnings stay)\n"
    "\n"
    "When standard error is a terminal, a run that takes longer than half a\n"
    "second shows its progress there on one line. Ctrl-C (SIGINT), SIGTERM or\n"
    "SIGHUP stops the run: the CSV and the plot hold what was recorded, and the\n"
    "exit code is 130 (143 for SIGTERM, 129 for SIGHUP). An experiment with\n"
    "EndlessSimulation 1 runs until it is stopped so.\n"
    "\n"
    "korvex run makes single runs only: the series an experiment's [Multiple\n"
    "Run Specifications] describes (a sweep, a Monte Carlo series, an\n"
    "optimisation) is not run; the driver says so on standard error and makes\n"
    "one run with the experiment's values. A program runs the series through\n"
    "the library's StartMultipleRunSimulation (docs/model-files.md, \"Multiple\n"
    "runs\").\n";

namespace {

// The whole text must be one finite decimal number.
bool ParseDecimal(const char* text, double& value)
{
    // The C library would also take hexadecimal numbers.
    if (std::strpbrk(text, "xX")) return false;
    char* end = nullptr;
    const double parsed = platform::ParseDoubleC(text, &end);
    // Refuses text where nothing could be read ("abc"), where something is left over (the "s" of
    // "10s"), and infinities or NaN. The caller's value is written only past this line, so a
    // failure leaves it untouched.
    if (end == text || *end != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Lets a check end the parse in one statement. Fields filled before the fault keep their values,
// so a caller has to look at action before using them.
DriverOptions Fail(DriverOptions& options, std::string error)
{
    options.action = DriverOptions::Action::Error;
    options.error = std::move(error);
    return options;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The comma-separated names; false for an empty one.
bool SplitNames(const std::string& text, std::vector<std::string>& names)
{
    names.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // For "h,v" this takes "h", moves from to 2 and takes "v". After a trailing comma from
        // equals the text's length, which substr accepts, so "h," yields an empty name and is
        // refused like "h,,v".
        names.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (names.back().empty()) return false;
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

}  // namespace

// Each entry holds a label, a name, whether it is written, the label of an input it may coincide
// with, and, for a standard stream, the file behind it. The label excused for --write repeats the
// experiment entry's text, so change both together.
std::vector<DriverFile> DriverFiles(const DriverOptions& o)
{
    std::vector<DriverFile> files{{"the model file", o.modelFile, false, {}, {}}};
    if (!o.experimentFile.empty()) files.push_back({"the experiment file", o.experimentFile, false, {}, {}});
    // An experiment command has no CSV and leaves csvToStandardOutput false, so without the test
    // of the action an empty name would be listed.
    if (!o.csvToStandardOutput && o.action != DriverOptions::Action::WriteExperiment)
        files.push_back({"--csv", o.csvFile, true, {}, {}});
    // A plot that has standard output to itself is left out. When the CSV goes there too it stays
    // in, to be compared with the standard output entry below.
    if (!o.plotFile.empty() && !(o.plotToStandardOutput && !o.csvToStandardOutput))
        files.push_back({"--plot", o.plotFile, true, {}, {}});
    // An experiment may be written over the one it was read from.
    if (!o.writeFile.empty()) files.push_back({"--write", o.writeFile, true, "the experiment file", {}});
    // Standard output when the CSV goes there, and standard error, which
    // takes the messages, are outputs too.
    if (const auto out = StandardOutputFile(); out && o.csvToStandardOutput)
        files.push_back({"standard output", {}, true, {}, out});
    // With "--csv out.txt 2> out.txt" the list then holds that file twice, once by name and once
    // as the stream.
    if (const auto error = StandardErrorFile()) files.push_back({"standard error", {}, true, {}, error});
    return files;
}

DriverOptions ParseDriverOptions(int argc, char** argv)
{
    DriverOptions o;
    if (argc < 2) return Fail(o, "no command given");
    const std::string command = argv[1];
    if (IsHelp(command)) {
        o.action = DriverOptions::Action::Help;
        return o;
    }
    if (command == "--version") {
        o.action = DriverOptions::Action::Version;
        return o;
    }
    if (command != "run" && command != "experiment") return Fail(o, "unknown command " + Quoted(command));
    const bool writing = command == "experiment";
    // Set before the search for help, so that a Help result says which command it is about;
    // general help leaves it empty.
    o.command = command;
    // Help wherever it is asked for, whatever else is wrong.
    for (int i = 2; i < argc; ++i)
        if (IsHelp(argv[i])) {
            // The search covers option values too: "--method -h" asks for help.
            o.action = DriverOptions::Action::Help;
            return o;
        }
    // A bare "korvex run" has argc 2 and a null argv[2], so the count is tested before the text is
    // read.
    if (argc < 3 || !*argv[2]) return Fail(o, command + " needs a model file");
    if (argv[2][0] == '-')
        return Fail(o, "the model file comes first, after \"" + command + "\", not " + Quoted(argv[2]));
    o.modelFile = argv[2];
    // An option given again would silently take the place of the first.
    std::map<std::string, std::string> given;
    for (int i = 3; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--quiet" || opt == "--warp") {
            // A flag given again is a command line put together wrongly,
            // as an option with a value given again is.
            if (!given.emplace(opt, std::string()).second) return Fail(o, opt + " is given twice: give it once");
            (opt == "--quiet" ? o.quiet : o.warp) = true;
            continue;
        }
        // A new option with a value needs a place in one of these lists and a branch of its own
        // below. Without the branch it would fall through to the numbers and be stored as the
        // step.
        static const char* const kRunOnly[] = {"--csv", "--plot", "--plot-size", "--plot-vars"};
        static const char* const kAll[] = {"--experiment", "--method", "--start", "--finish", "--step", "--write"};
        bool known = false, runOnly = false;
        for (const char* name : kRunOnly)
            if (opt == name) known = runOnly = true;
        for (const char* name : kAll)
            if (opt == name) known = true;
        if (!known) {
            if (opt.rfind("-", 0) == 0) return Fail(o, "unknown option " + Quoted(opt));
            return Fail(o, "unexpected argument " + Quoted(opt) + " (the model file is " + Quoted(o.modelFile) + ")");
        }
        if (runOnly && writing) return Fail(o, opt + " is an option of korvex run, not of korvex experiment");
        if (opt == "--write" && !writing) return Fail(o, "--write is an option of korvex experiment, not of korvex run");
        if (i + 1 >= argc) return Fail(o, opt + " needs a value");
        const std::string value = argv[++i];
        const char* v = argv[i];
        if (value.empty()) return Fail(o, opt + " needs a value, not an empty text");
        // "--csv --quiet" forgot the value; a file of such a name can be
        // given as "./--quiet".
        if (value.rfind("--", 0) == 0) return Fail(o, opt + " needs a value, not the option " + Quoted(value));
        // emplace keeps the first value when the key exists, so "--step 0.1 --step 0.2" can be
        // reported with both.
        if (const auto [before, fresh] = given.emplace(opt, value); !fresh)
            return Fail(o, opt + " is given twice (" + Quoted(before->second) + " and " + Quoted(value) +
                               "): give it once");
        if (opt == "--method") {
            o.method = value;
        } else if (opt == "--experiment") {
            o.experimentFile = value;
        } else if (opt == "--write") {
            o.writeFile = value;
        } else if (opt == "--csv") {
            o.csvFile = value;
        } else if (opt == "--plot") {
            // NthPlotFile later cuts the name at its last dot without looking for one; this check
            // guarantees that dot.
            if (!IsPlotFileName(value))
                return Fail(o, "--plot " + Quoted(value) + ": the picture's name must end in .png, .pdf or .svg");
            o.plotFile = value;
        } else if (opt == "--plot-size") {
            if (!ParsePlotSize(v, o.plotWidth, o.plotHeight))
                return Fail(o, "--plot-size " + Quoted(value) +
                                   ": give width x height in pixels, each 16 to 8192, as in 640x480");
            o.havePlotSize = true;
        } else if (opt == "--plot-vars") {
            if (!SplitNames(value, o.plotVariables))
                return Fail(o, "--plot-vars " + Quoted(value) + ": an empty name among the comma-separated names");
        } else {
            // Only a leading "--" was refused above, so a negative number such as "--start -5"
            // gets here.
            double number = 0.0;
            if (!ParseDecimal(v, number))
                return Fail(o, opt + " " + Quoted(value) + ": not a finite decimal number");
            if (opt == "--start") {
                o.start = number;
                // Tells a given value from the default, even when the two are equal.
                o.haveStart = true;
            } else if (opt == "--finish") {
                o.finish = number;
                o.haveFinish = true;
            } else {
                if (!(number > 0.0)) return Fail(o, "--step " + Quoted(value) + ": the step size must be positive");
                o.step = number;
                o.haveStep = true;
            }
        }
    }
    if (writing && o.writeFile.empty()) return Fail(o, "korvex experiment needs --write FILE.exp");
    // DriverFiles reads the action and both stream flags, so all three are settled before it is
    // called.
    o.action = writing ? DriverOptions::Action::WriteExperiment : DriverOptions::Action::Run;
    o.csvToStandardOutput = !writing && IsStandardOutputName(o.csvFile);
    // A plot named by standard output is written there as a stream (while
    // the CSV goes there too, the two are refused as one file).
    o.plotToStandardOutput = !writing && !o.plotFile.empty() && IsStandardOutputName(o.plotFile);
    // An output over an input, or two outputs in one file, loses one of them.
    if (const std::string shared = SharedFileError(DriverFiles(o)); !shared.empty()) return Fail(o, shared);
    // Tested after the loop because options come in any order: "--plot-vars h --plot a.svg" is
    // valid. SplitNames never succeeds with an empty list, so a filled one means the option was
    // given.
    if (!o.plotVariables.empty() && o.plotFile.empty()) return Fail(o, "--plot-vars needs --plot FILE");
    if (o.havePlotSize && o.plotFile.empty()) return Fail(o, "--plot-size needs --plot FILE");
    return o;
}
