// korvex: runs a model file (.l) through the exported interface of the main
// library and writes the recorded runs as CSV, or writes the experiment of
// the loaded model.
//
//   korvex run MODEL.l [options]   (korvex run --help lists them)
//   korvex experiment MODEL.l --write FILE.exp [options]
//   korvex --help | --version
//
// An experiment gives parameters, initial values, the method with its
// settings and the run times; options on the command line override it.
// Without one, --step is the step size of the fixed-step methods (default
// 0.01) and the initial step size of the variable-step ones (default: the
// method's own). Exit code 0 for a run that the model reports finished at
// the finish time (or an experiment written), 1 for a load failure, an
// experiment naming parameters or initial values the model lacks, a run
// that ended in error, was stopped or ended anywhere but at the finish time,
// or output that could not be written; 2 for a usage error.

#include <algorithm>
#include <cerrno>
#include <new>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/run/runwarning.h"
#include "kernel/simulator.h"
#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/roundtripnumbers.h"
#include "platform/trace.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modeldescription.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulator/multirun/multirunexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"
#include "korvex/version.h"
#include "tools/korvex/csvstream.h"
#include "tools/korvex/csvwriter.h"
#include "tools/korvex/memoryreserve.h"
#include "tools/korvex/options.h"
#include "tools/korvex/outputtarget.h"
#include "tools/korvex/plotoutput.h"
#include "tools/korvex/recordednames.h"
#include "tools/korvex/runoutcome.h"
#include "tools/korvex/runwait.h"
#include "tools/korvex/standardstreams.h"

namespace {

// Argument errors say what is wrong with which argument.
int UsageError(const std::string& error)
{
    std::fprintf(stderr, "korvex: %s\n%s", error.c_str(), kDriverUsage);
    return 2;
}

// The methods the driver created, with their factory kinds.
struct CreatedMethod {
    int kind;
    int handle;
};

// One method of the kind, or with kind -1 one of every kind that integrates,
// in the factory's order, as a front end gives a simulator its methods: an
// experiment then chooses among them and is written with all of them, and a
// model with dependent states switches to the first that solves them.
std::vector<CreatedMethod> CreateMethods(int sim, int onlyKind)
{
    std::vector<CreatedMethod> methods;
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind) {
        if (!MethodFactory::CanIntegrate(kind) || (onlyKind >= 0 && kind != onlyKind)) continue;
        const int handle = CreateIntegrationMethodByName(sim, MethodFactory::ExperimentName(kind));
        if (handle >= 0) methods.push_back({kind, handle});
    }
    return methods;
}

int HandleOfKind(const std::vector<CreatedMethod>& methods, int kind)
{
    for (const CreatedMethod& m : methods)
        if (m.kind == kind) return m.handle;
    return -1;
}

// The simulator's current method among those created, or null.
IntegrationMethod* CurrentMethod(int sim, const std::vector<CreatedMethod>& methods)
{
    const char* current = GetIntegrationMethodName(sim);
    if (!current) return nullptr;
    for (const CreatedMethod& created : methods)
        if (IntegrationMethod* m = GetIntegrationMethod(created.handle))
            if (std::strcmp(static_cast<const char*>(m->GetName()), current) == 0) return m;
    return nullptr;
}

int Help()
{
    std::fputs(kDriverUsage, stdout);
    std::fputs("\n"
               "run: runs MODEL.l from the start time (default 0) to the finish time\n"
               "(default 10) and writes the recorded variables as CSV to FILE of --csv\n"
               "(default, \"-\", or any name of standard output's file or pipe, such as\n"
               "/dev/stdout: standard output, which carries the CSV only); the message\n"
               "log and the solvers' messages go to standard error, whose file no output\n"
               "may name. A file is written beside FILE and takes its name only when\n"
               "complete.\n"
               "experiment: writes the experiment of MODEL.l, with the settings of the\n"
               "options, to the file of --write. It checks the settings as a run does:\n"
               "settings a run would refuse (a finish time not after the start, a step of\n"
               "0, a method that cannot handle the model's algebraic loops) write nothing\n"
               "and exit as the run would.\n"
               "\n"
               "--experiment FILE  loads FILE (.exp, or the .p file of an older set of\n"
               "                .p, .r and .mr files) after the model: parameters, initial\n"
               "                values, method and settings, run times; the options\n"
               "                below override it\n"
               "--method NAME   the integration method (default RungeKutta4):\n",
               stdout);
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind)
        if (MethodFactory::CanIntegrate(kind))
            std::printf("                  %-20s --step: %s\n", MethodFactory::ExperimentName(kind),
                        MethodFactory::HasFixedStep(kind) ? "step size (default 0.01)"
                                                          : "initial step size (default: the method's own)");
    std::fputs("--step H        a positive step size, as listed for each method; a step\n"
               "                larger than the run (here or in the experiment) makes one\n"
               "                step of the whole run: every method cuts a step that would\n"
               "                pass the finish time to end on it\n"
               "--plot FILE     also draws the run against time into FILE (see --plot-vars)\n"
               "                (.png, .pdf or .svg); with an experiment that specifies\n"
               "                plots, its graph plots go to FILE, FILE-2, FILE-3, ...\n"
               "--plot-size WxH the picture's size in pixels (default 640x480)\n",
               stdout);
    std::fputs(kDriverMoreOptionsHelp, stdout);
    std::fputs("\n"
               "Exit code: 0 when the run ended at the finish time, 1 when the model or\n"
               "the experiment did not load, the experiment names parameters or initial\n"
               "values the model does not have, a recorded name is shared, the run failed\n"
               "or ended elsewhere, or an output could not be written, 2 for a usage error.\n",
               stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// The passes over a large model's names look for a stop signal
// (recordednames.h).
bool StopCaught() { return CaughtStopSignal() != 0; }

bool HasExpExtension(const std::string& file)
{
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".exp") == 0;
}

// Whether the path names something that is there but is no regular file (a
// FIFO, a device, a folder): reading it could wait for ever or never end.
bool IsThereButNotRegular(const std::string& file)
{
    struct stat info;
    return ::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Whether the input can be opened for reading; says why not.
bool CanRead(const std::string& file, const char* what)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        std::fprintf(stderr, "korvex: cannot load %s \"%s\": %s\n", what, file.c_str(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

// A stream on the process's standard output for the results; the
// descriptor of standard output then leads to standard error, so that no
// library's print can land among them. Standard output itself when that
// cannot be arranged.
std::FILE* ReserveStandardOutput()
{
    const int results = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (results < 0) return stdout;
    std::FILE* stream = ::fdopen(results, "w");
    if (!stream || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (stream) std::fclose(stream);
        else ::close(results);
        return stdout;
    }
    return stream;
}

// Whether the file begins as an experiment does: a section header. Only a
// regular file is opened.
bool LooksLikeExperiment(const std::string& file)
{
    if (IsThereButNotRegular(file)) return false;
    std::ifstream in(file, std::ios::binary);
    char c = 0;
    while (in.get(c) && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
    }
    return in && c == '[';
}

// The library reads a file not named .exp as the .p file of an older set
// (with the .u, .r and .mr files of the same base): says so before the load.
void ExplainOlderSet(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.rfind('/');
    const std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? file + "."
                                 : file.substr(0, dot + 1);
    std::fprintf(stderr,
                 "korvex: \"%s\" is not named .exp, so it is read as the .p file of an older experiment set "
                 "(with %su, %sr and %smr)%s\n",
                 file.c_str(), base.c_str(), base.c_str(), base.c_str(),
                 LooksLikeExperiment(file) ? "; it looks like an experiment: name it .exp" : "");
}

// The files of an older set: the .p file given, then the .u, .r and .mr
// files beside it.
std::vector<std::string> OlderSetFiles(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.rfind('/');
    std::vector<std::string> files{file};
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        for (const char* extension : {"u", "r", "mr"}) files.push_back(file.substr(0, dot + 1) + extension);
    return files;
}

// After a failed load of an older set: each file of the set that cannot be
// opened.
void NameUnreadableOlderSetFiles(const std::string& file)
{
    for (const std::string& f : OlderSetFiles(file)) {
        if (IsThereButNotRegular(f)) {
            std::fprintf(stderr, "korvex: \"%s\" of the older set is not a regular file\n", f.c_str());
            continue;
        }
        std::ifstream in(f, std::ios::binary);
        if (!in) std::fprintf(stderr, "korvex: cannot open \"%s\" of the older set\n", f.c_str());
    }
}

// What the model's last load or write refused, on one line: its first
// error, and how many more the log holds; empty when it logged none.
std::string ReportedErrors(int model)
{
    const int count = GetModelErrorCount(model);
    const char* first = count > 0 ? GetModelError(model, 0) : nullptr;
    if (!first) return std::string();
    std::string text = first;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (count > 1) text += " (and " + std::to_string(count - 1) + " more error" + (count > 2 ? "s" : "") + " above)";
    return text;
}

// ": reason" when the model logged one, else nothing.
std::string Because(int model)
{
    const std::string why = ReportedErrors(model);
    return why.empty() ? why : ": " + why;
}

// What is wrong when an output of the run is one of its inputs or another
// output, now that the experiment has said which files it reads and
// writes: its data file, the files of an older set, the plots beyond the
// first; empty when none is.
std::string SharedRunFileError(const DriverOptions& options, int model, int plots)
{
    std::vector<DriverFile> files = DriverFiles(options);
    if (!options.experimentFile.empty() && !HasExpExtension(options.experimentFile)) {
        const std::vector<std::string> set = OlderSetFiles(options.experimentFile);
        for (std::size_t i = 1; i < set.size(); ++i)
            files.push_back({"a file of the older experiment set", set[i], false, {}, {}});
    }
    if (const char* data = GetDataFileToWrite(model); data && *data)
        files.push_back({"the data file the experiment writes ([Export Data] WriteFilename)", data, true, {}, {}});
    if (!options.plotFile.empty()) {
        const std::vector<std::string> pictures = PlotFiles(plots, !options.plotVariables.empty(), options.plotFile);
        for (std::size_t n = 1; n < pictures.size(); ++n)
            files.push_back({"--plot (plot " + std::to_string(n + 1) + ")", pictures[n], true, {}, {}});
    }
    return SharedFileError(files);
}

// What the driver creates in the library. Nothing is taken apart: the
// driver ends at once when RunDriver returns (main), and taking a large
// model apart, a million small blocks, would keep the user waiting for
// nothing. The run's outputs, the experiment's data file among them, are
// complete or gone by then.
struct LibraryObjects {
    int sim = -1;
    int model = -1;
    int plots = -1;
};

// The CSV columns: the time, then each recorded name the list holds.
std::vector<VariableData*> CsvColumns(VariableDataList* data, const std::vector<std::string>& names)
{
    std::vector<VariableData*> columns{data ? data->Find("time") : nullptr};
    if (data)
        for (const std::string& n : names)
            if (VariableData* d = data->Find(n.c_str())) columns.push_back(d);
    return columns;
}

std::string CsvHeader(const std::vector<VariableData*>& columns)
{
    std::string header;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) header += ',';
        header += CsvField(static_cast<const char*>(columns[c]->GetName()));
    }
    return header + '\n';
}

// Writes the rows from `first` on through the writer, formatted by up to
// `threads` threads in blocks of `blockRows` (0: the usual); false (errno
// set) when a write failed. Throws std::bad_alloc when memory runs short.
bool WriteCsv(CsvWriter& csv, const std::vector<VariableData*>& columns, int first, int threads, int blockRows = 0)
{
    std::vector<CsvColumn> samples;
    int rows = 0;
    for (VariableData* column : columns) {
        const SampleArray* run = column->GetRun(0);
        samples.push_back(run ? CsvColumn{run->GetData(), run->GetSize()} : CsvColumn{});
        rows = std::max(rows, samples.back().size);
    }
    return WriteCsvRows(csv, samples, rows, threads, blockRows, first);
}

// The whole CSV written anew from the start of `out` with as little memory
// as it can be: one thread, a small buffer and small blocks. The way out
// when the usual writing found no memory, after a run that ended for want
// of it.
bool WriteLeanCsv(std::FILE* out, const std::vector<VariableData*>& columns)
{
    errno = 0;
    if (std::fflush(out) != 0 || ::ftruncate(fileno(out), 0) != 0 || std::fseek(out, 0, SEEK_SET) != 0) {
        // Standard output, a device or a pipe keeps what reached it.
        errno = ENOMEM;
        return false;
    }
    try {
        CsvWriter csv(out, std::size_t(64) << 10);
        return csv.Text(CsvHeader(columns)) && WriteCsv(csv, columns, 0, 1, 256);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
}

// Writes the CSV to its target and puts it in place, going on from what a
// stream wrote during the run while that still holds; false after saying
// why, the target then as it was (a device or FIFO keeps what reached it).
bool SaveCsv(OutputTarget& target, const std::vector<VariableData*>& columns, CsvStream::Outcome streamed,
             bool sameColumns)
{
    const std::string name = target.Shown();
    auto fail = [&](int error) {
        std::fprintf(stderr, "korvex: cannot write %s: %s\n", name.c_str(), std::strerror(error ? error : EIO));
        target.Discard();
        return false;
    };
    if (streamed.error) {
        if (streamed.out) std::fclose(streamed.out);
        return fail(streamed.error);
    }
    std::FILE* out = streamed.out;
    int first = streamed.rows;
    errno = 0;
    bool ok = true;
    if (out && (streamed.broken || !sameColumns)) {
        // What was written no longer holds: all of it again.
        ok = std::fflush(out) == 0 && ::ftruncate(fileno(out), 0) == 0 && std::fseek(out, 0, SEEK_SET) == 0;
        first = 0;
        streamed.csv.reset();
    }
    if (!out) {
        out = target.Stream();
        // A file written in place held its old text until now.
        if (std::string why; !target.BeginWriting(why)) {
            std::fprintf(stderr, "korvex: %s\n", why.c_str());
            target.Discard();
            return false;
        }
        // The writer gathers its own large pieces: the stream's buffer would
        // only split them.
        std::setvbuf(out, nullptr, _IONBF, 0);
        first = 0;
    }
    try {
        std::unique_ptr<CsvWriter> csv = std::move(streamed.csv);
        if (!csv) {
            csv = std::make_unique<CsvWriter>(out);
            ok = ok && csv->Text(CsvHeader(columns));
        }
        ok = ok && WriteCsv(*csv, columns, first, std::clamp(UsableProcessors(), 1, 4));
    } catch (const std::bad_alloc&) {
        ok = ok && WriteLeanCsv(out, columns);
    }
    ok = ok && std::fflush(out) == 0 && !std::ferror(out);
    int error = errno;
    // The stream wrote through a stream of its own on the same file.
    if (out == streamed.out && std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) return fail(error);
    std::string why;
    if (!target.Close(why)) {
        std::fprintf(stderr, "korvex: %s\n", why.c_str());
        target.Discard();
        return false;
    }
    return true;
}

}  // namespace

int RunDriver(int argc, char** argv);

namespace {

// What a stop at the driver's very end says its outputs are.
const char* endWords = "after its work was done: what it wrote is whole";

}  // namespace

int main(int argc, char** argv)
{
    CatchStopSignals();
    NoteStandardStreams();
    int code = 1;
    try {
        code = RunDriver(argc, argv);
    } catch (const std::bad_alloc&) {
        // The outputs being made are given up (their temporary files gone
        // with the stack); nothing was put in their place.
        std::fputs("korvex: out of memory: the outputs were not written\n", stderr);
    } catch (const std::system_error& e) {
        // A thread the driver needed could not be started.
        std::fprintf(stderr, "korvex: %s: the outputs were not written\n", e.what());
    }
    // The outputs are complete or gone by now, and what the library holds
    // goes with the process, without its destructors (a large model's
    // would take as long as its load). An output still buffered is written
    // here: a failure to write it is a failure of the driver.
    const bool flushed = std::fflush(nullptr) == 0;
    code = flushed || code != 0 ? code : 1;
    // A stop that came after the driver's last look for one (while what it
    // held was let go of) is said and ends it with the signal's code.
    std::_Exit(EndWithStopSignals(code, endWords));
}

int RunDriver(int argc, char** argv)
{
    const DriverOptions options = ParseDriverOptions(argc, argv);
    switch (options.action) {
    case DriverOptions::Action::Help: return Help();
    case DriverOptions::Action::Version:
        std::printf("korvex %s\n", KORVEX_VERSION);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case DriverOptions::Action::Error: return UsageError(options.error);
    default: break;
    }
    const bool writing = options.action == DriverOptions::Action::WriteExperiment;
    const char* modelFile = options.modelFile.c_str();
    std::string method = options.method;
    const std::string& csvFile = options.csvFile;
    const std::string& plotFile = options.plotFile;
    const std::string& experimentFile = options.experimentFile;
    const std::string& writeFile = options.writeFile;
    const int plotWidth = options.plotWidth, plotHeight = options.plotHeight;
    double start = options.start, finish = options.finish;
    const double step = options.step;
    const bool haveStep = options.haveStep, haveStart = options.haveStart, haveFinish = options.haveFinish;
    // The message log's lines go to stderr; errors are never quiet.
    setenv("KORVEX_LOG_STDERR", options.quiet ? "errors" : "1", 1);
    // Inputs that are not regular files are refused before anything opens
    // them: a FIFO without a writer would hold the run for ever.
    for (const std::string* input : {&options.modelFile, &options.experimentFile})
        if (!input->empty() && IsThereButNotRegular(*input)) {
            std::fprintf(stderr, "korvex: \"%s\" is not a regular file\n", input->c_str());
            return 1;
        }
    if (!CanRead(options.modelFile, "the model") ||
        (!options.experimentFile.empty() && !CanRead(options.experimentFile, "the experiment")))
        return 1;
    // Standard output carries the CSV only: whatever a library prints there
    // during the run goes to standard error instead.
    std::FILE* results = writing ? stdout : ReserveStandardOutput();

    LibraryObjects objects;
    objects.sim = CreateSimulator();
    const bool haveMethod = !method.empty();
    if (!haveMethod) method = "RungeKutta4";
    const int kind = MethodFactory::KindOf(method.c_str());
    if (!MethodFactory::CanIntegrate(kind)) {
        std::fprintf(stderr, "korvex: --method \"%s\": no such integration method (korvex run --help lists them)\n",
                     method.c_str());
        return 2;
    }
    // A run that names its method and reads no experiment needs no other.
    const bool onlyNamed = haveMethod && !writing && experimentFile.empty();
    const std::vector<CreatedMethod> methods = CreateMethods(objects.sim, onlyNamed ? kind : -1);
    const int methodHandle = HandleOfKind(methods, kind);
    if (methodHandle < 0) {
        std::fprintf(stderr, "korvex: cannot create the method \"%s\"\n", method.c_str());
        return 1;
    }
    SetIntegrationMethod(objects.sim, methodHandle);

    objects.model = CreateModel("korvex");
    objects.plots = CreatePlotManager();
    SetSimulatorAndPlotManager(objects.model, objects.sim, objects.plots);
    // A signal that came while the load went on ends the driver even when
    // the load ended before it could see the stop.
    if (!LoadModelStoppable(objects.model, modelFile) || CaughtStopSignal()) {
        if (const int signal = CaughtStopSignal()) {
            std::fprintf(stderr, "korvex: the load of the model \"%s\" was stopped by %s\n", modelFile,
                         StopSignalName(signal));
            return 128 + signal;
        }
        std::fprintf(stderr, "korvex: cannot load the model \"%s\"%s\n", modelFile, Because(objects.model).c_str());
        return 1;
    }
    if (!experimentFile.empty()) {
        const bool olderSet = !HasExpExtension(experimentFile);
        if (olderSet) ExplainOlderSet(experimentFile);
        const int loaded = LoadExperimentStoppable(objects.model, experimentFile.c_str());
        if (const int signal = CaughtStopSignal()) {
            std::fprintf(stderr, "korvex: the load of the experiment \"%s\" was stopped by %s\n",
                         experimentFile.c_str(), StopSignalName(signal));
            return 128 + signal;
        }
        if (loaded != 1) {
            if (olderSet) NameUnreadableOlderSetFiles(experimentFile);
            std::fprintf(stderr, "korvex: cannot load the experiment \"%s\"%s\n", experimentFile.c_str(),
                         Because(objects.model).c_str());
            return 1;
        }
        // The library goes on with the old value of whatever it refused
        // (and says so in the log); a run of it would be no run of this
        // experiment.
        if (const std::string why = ReportedErrors(objects.model); !why.empty()) {
            std::fprintf(stderr, "korvex: the experiment \"%s\" was refused: %s\n", experimentFile.c_str(),
                         why.c_str());
            return 1;
        }
        // The library runs on with the model's own values, having logged
        // each name; a run of a misspelt experiment is no run of it.
        if (const int unmatched = GetUnmatchedExperimentNames(objects.model); unmatched > 0) {
            std::fprintf(stderr,
                         "korvex: the experiment \"%s\" names %d parameter%s or initial value%s that the model "
                         "does not have\n",
                         experimentFile.c_str(), unmatched, unmatched == 1 ? "" : "s", unmatched == 1 ? "" : "s");
            return 1;
        }
        // The driver makes single runs: a series the experiment describes
        // is not run, which the user is told rather than left to guess.
        if (!writing && GetNthMulrunParameter(objects.model, 0))
            std::fprintf(stderr,
                         "korvex: the experiment \"%s\" describes a multiple run ([Multiple Run Specifications]), "
                         "which korvex run does not run: it makes one run with the experiment's values; a program "
                         "runs the series through the library's StartMultipleRunSimulation (docs/model-files.md, "
                         "\"Multiple runs\")\n",
                         experimentFile.c_str());
    }
    // A data file named by standard output goes where standard output
    // went when the driver started (descriptor 1 now leads to standard
    // error), written there as a stream.
    if (!writing)
        if (const char* data = GetDataFileToWrite(objects.model);
            data && *data && results != stdout && IsStandardOutputName(data))
            SetDataFileToWrite(objects.model, ("/dev/fd/" + std::to_string(fileno(results))).c_str());
    if (!writing)
        if (const std::string shared = SharedRunFileError(options, objects.model, objects.plots); !shared.empty())
            return UsageError(shared);
    // Options override the experiment.
    if (haveMethod) SetIntegrationMethod(objects.sim, methodHandle);
    IntegrationMethod* integrationMethod = CurrentMethod(objects.sim, methods);
    // Without an experiment the fixed-step methods always get a step size;
    // the variable-step ones keep their own initial step unless one is asked
    // for.
    const bool fixedStep =
        integrationMethod &&
        MethodFactory::HasFixedStep(MethodFactory::KindOf(integrationMethod->GetNameInExperiment()));
    if (((fixedStep && experimentFile.empty()) || haveStep) &&
        !(integrationMethod && MethodFactory::SetStep(*integrationMethod, step))) {
        std::fprintf(stderr, "korvex: --step: the method \"%s\" takes no step size\n", method.c_str());
        return 2;
    }
    if (!experimentFile.empty()) {
        if (!haveStart) start = GetStartTime(objects.sim);
        if (!haveFinish) finish = GetFinishTime(objects.sim);
    }
    if (!(finish > start)) {
        // The model would run no step and record nothing.
        std::fputs(platform::StringFormatC("korvex: the finish time %s %s the start time %s%s: "
                                           "nothing to run\n",
                                           platform::RoundTripText(finish).c_str(),
                                           finish < start ? "lies before" : "equals",
                                           platform::RoundTripText(start).c_str(),
                                           haveStart || haveFinish ? "" : " (as the experiment sets them)")
                       .c_str(),
                   stderr);
        return haveStart || haveFinish ? 2 : 1;
    }
    // A step larger than the run is one step of the whole run, as the
    // methods cut any step that would pass the finish time; settings that
    // cannot make a run (a step of 0, say) are refused here, for a run and
    // for an experiment written to run later alike. The run takes the start
    // made here as its own (the documented sequence: InitializeSimulatorTime,
    // then StartSimulation), so the model's start runs once.
    const int initialized = InitializeSimulatorTimeStoppable(objects.model, objects.sim, start, finish);
    if (const int signal = CaughtStopSignal()) {
        std::fprintf(stderr, "korvex: stopped by %s before the run began\n", StopSignalName(signal));
        return 128 + signal;
    }
    if (!initialized) {
        std::fprintf(stderr, "korvex: %s cannot start a run with these settings (the error above says why)%s\n",
                     modelFile, writing ? ": the experiment is not written" : "");
        return 1;
    }
    if (options.warp) SetFastMode(objects.model, 1);
    if (writing) {
        if (WriteExperiment(objects.model, writeFile.c_str()) == 1) return 0;
        std::fprintf(stderr, "korvex: cannot write the experiment \"%s\"%s\n", writeFile.c_str(),
                     Because(objects.model).c_str());
        return 1;
    }
    // Every recorded name is bound to its variable when the run starts, by one
    // pass over the model's name index; looking each name up here as well
    // would walk the variable lists once per name.
    // The passes over the names of a large model take a while: a signal
    // meanwhile ends the driver before the run, looked for every few
    // thousand names in each pass and at each name handed to the plot
    // manager.
    auto stoppedBeforeRun = [] {
        const int signal = CaughtStopSignal();
        if (signal)
            std::fprintf(stderr, "korvex: stopped by %s before the run began\n",
                         StopSignalName(signal));
        return signal;
    };
    if (const int signal = stoppedBeforeRun()) return 128 + signal;
    ModelDescription description;
    std::vector<std::string> names;
    // Each pass ends early only at a signal, which the look after it finds.
    // The trace names each pass as it begins (the stop checks wait for it).
    platform::Trace("set-up pass: the model's description copied");
    if (GetModelDescriptionUntil(objects.model, &description, &CaughtStopSignal) >= 0) {
        platform::Trace("set-up pass: the recorded names picked");
        RecordedNames(description, names, StopCaught);
    }
    if (const int signal = stoppedBeforeRun()) return 128 + signal;
    platform::Trace("set-up pass: each recorded name checked to be its own");
    const NameCheck nameCheck = RecordedNamesAreTheirOwn(description, names, StopCaught);
    if (const int signal = stoppedBeforeRun()) return 128 + signal;
    if (nameCheck != NameCheck::Own) return 1;
    // The CSV columns while the run goes on: the time, then each recorded
    // name's data as the plot manager hands it over (CsvColumns, without
    // looking each name up again).
    std::vector<VariableData*> streamedColumns{nullptr};
    platform::Trace("set-up pass: the recorded data handed to the plot manager");
    AcquireRecordedData(objects.plots, names, streamedColumns, StopCaught);
    if (const int signal = stoppedBeforeRun()) return 128 + signal;

    std::vector<std::string> plotNames;
    if (!plotFile.empty() && !ChoosePlotNames(objects.model, options.plotVariables, names, plotNames)) return 2;

    VariableDataList* data = GetPlotManagerVariableDataList(objects.plots);
    streamedColumns[0] = data ? data->Find("time") : nullptr;
    // Opened before the run, so that a run whose results cannot be written
    // is not made at all; a file written in place keeps its old text until
    // the first rows are written (a stop before them leaves it as it was).
    OutputTarget csvTarget;
    if (std::string why;
        !csvTarget.Open(csvFile, options.csvToStandardOutput ? results : nullptr, why, "", true)) {
        std::fprintf(stderr, "korvex: %s\n", why.c_str());
        return CaughtStopSignal() ? 128 + CaughtStopSignal() : 1;
    }
    // Rows are written while the run goes on only into a file that can be
    // written anew from its start should the runs change under the rows
    // written (the temporary file, not standard output, a device or a pipe).
    std::unique_ptr<CsvStream> stream;
    if (data && streamedColumns[0] && csvTarget.Replacing()) {
        stream = std::make_unique<CsvStream>(csvTarget.WrittenPath(), CsvHeader(streamedColumns), streamedColumns);
        data->SetListener(stream.get());
    }
    // Room for writing the outputs should the run's results fill memory.
    MemoryReserve reserve(std::size_t(16) << 20);
    endWords = "after the run's end: the outputs hold the whole run";
    StartSimulation(objects.model, &OnRunDone);
    WaitForRun(objects.model, objects.sim, isatty(STDERR_FILENO) == 1);
    reserve.Release();
    CsvStream::Outcome streamed;
    if (stream) {
        data->SetListener(nullptr);
        streamed = stream->Finish();
    }
    // Stopped by a signal: what was recorded is written all the same, and
    // the exit code says which signal it was, as the shell's would.
    const int stopSignal = CaughtStopSignal();
    VariableData* time = data ? data->Find("time") : nullptr;
    const SampleArray* times = time ? time->GetRun(0) : nullptr;
    if (!times || times->GetSize() == 0) {
        // The run failed before its first point: there is nothing to write.
        // Its start said why.
        if (stopSignal)
            std::fprintf(stderr, "korvex: stopped by %s before the run began\n",
                         StopSignalName(stopSignal));
        else
            std::fprintf(stderr, "korvex: %s cannot start a run with these settings (the error above says why)\n",
                         modelFile);
        if (streamed.out) std::fclose(streamed.out);
        return stopSignal ? 128 + stopSignal : 1;
    }
    // The run is judged by the model's word alone (runoutcome.h): the run loop
    // ended it at the finish time by its own rule, or it did not. Where it
    // ended is the simulator's own time: with an output grid the last sample
    // is the first step after the last grid point, not the finish time.
    const double* simulatorTime = GetSimulationTime(objects.sim);
    const double ended = simulatorTime ? *simulatorTime : (*times)[times->GetSize() - 1];
    const int runEnd = GetModelRunEnd(objects.model);
    const bool ok = RunIsNormal(runEnd);
    // A result computed through chatter is never a plain success: the
    // run's warning ends the driver's last line (the log's own copy is not
    // shown with --quiet).
    Simulator* engine = integrationMethod ? integrationMethod->GetSimulator() : nullptr;
    const std::string doubtful = engine ? kernel::DoubtfulRunWarning(*engine) : std::string();
    const std::string warned = doubtful.empty() ? std::string() : "; " + doubtful;
    if (stopSignal)
        std::fputs(platform::StringFormatC("korvex: stopped by %s at time %s%s\n",
                                           StopSignalName(stopSignal), platform::RoundTripText(ended).c_str(), warned.c_str())
                       .c_str(),
                   stderr);
    else if (!ok && ended != finish)
        std::fputs(platform::StringFormatC("korvex: the run ended at %s, not at the finish time %s%s\n",
                                           platform::RoundTripText(ended).c_str(),
                                           platform::RoundTripText(finish).c_str(), warned.c_str())
                       .c_str(),
                   stderr);
    else if (!ok)
        std::fputs(platform::StringFormatC("korvex: %s at the finish time %s%s\n", RunEndText(runEnd),
                                           platform::RoundTripText(finish).c_str(),
                                           warned.c_str())
                       .c_str(),
                   stderr);
    else if (!doubtful.empty())
        std::fputs(platform::StringFormatC("korvex: the run finished at the finish time %s with a warning%s\n",
                                           platform::RoundTripText(finish).c_str(), warned.c_str())
                       .c_str(),
                   stderr);

    const std::vector<VariableData*> columns = CsvColumns(data, names);
    if (!SaveCsv(csvTarget, columns, std::move(streamed), columns == streamedColumns))
        return CaughtStopSignal() ? 128 + CaughtStopSignal() : 1;
    if (!plotFile.empty() && !SaveRunPlot(objects.plots, plotNames, !options.plotVariables.empty(), modelFile,
                                          plotFile, plotWidth, plotHeight,
                                          options.plotToStandardOutput ? results : nullptr))
        return 1;
    // The experiment's data file is written by the library, which keeps the
    // old file when the new one cannot be completed: an output not made.
    if (const char* dataError = GetDataFileError(objects.model); dataError && *dataError) {
        std::fprintf(stderr, "korvex: %s\n", dataError);
        return stopSignal ? 128 + stopSignal : 1;
    }
    if (stopSignal) return 128 + stopSignal;
    // A stop that came after the run's end, while its outputs were written:
    // they hold the whole run, and the exit code says the stop.
    if (const int late = CaughtStopSignal()) {
        std::fprintf(stderr, "korvex: stopped by %s after the run's end: the outputs hold the whole run\n",
                     StopSignalName(late));
        return 128 + late;
    }
    return ok ? 0 : 1;
}
