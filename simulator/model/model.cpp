// Model: construction, binding, settings, name lookup, variables, clearing
// and the recorded runs.

#include "simulator/model/model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "korvex/version.h"
#include "kernel/simulator.h"
#include "matrix.h"
#include "platform/profile.h"
#include "platform/texttable.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/dialogs/variabletree.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/unitproxies.h"
#include "simulator/model/runuse.h"
#include "simulator/model/tables.h"
#include "simulator/model/variablenameindex.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/scene3d/scenemessages.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/plotmanager.h"

namespace {

constexpr const char* kStillRunning = "Simulation Still running: Stop simulation first.";

// Splits base[r] or base[r,c] into the base and a 0-based element; false
// when the name has no element suffix.
bool SplitElementName(const std::string& name, std::string& base, int& row, int& col)
{
    // Set before any test, so a name without a suffix comes back whole with element 0,0.
    // RemoveFromSelection uses these values without looking at the result.
    base = name;
    row = col = 0;
    if (name.empty() || name.back() != ']') return false;
    // The last bracket counts, so brackets earlier in the name stay in the base: "a[1].b[2,3]"
    // gives the base "a[1].b", row 1 and column 2.
    const std::size_t open = name.rfind('[');
    if (open == std::string::npos) return false;
    base = name.substr(0, open);
    const std::string inside = name.substr(open + 1, name.size() - open - 2);
    const std::size_t comma = inside.find(',');
    // Names count from 1 and cells from 0. Text that is no number reads as 0 and becomes -1, which
    // the range checks of the look-ups turn down.
    row = std::atoi(inside.substr(0, comma).c_str()) - 1;
    col = comma == std::string::npos ? 0 : std::atoi(inside.substr(comma + 1).c_str()) - 1;
    return true;
}

// The lists in the order of the storage search.
constexpr Model::ListId kSearchOrder[] = {
    Model::PlainVariables,  Model::States,        Model::Rates,           Model::DependentStates,
    Model::DependentRates,  Model::AlgLoopIn,     Model::AlgLoopOut,      Model::ConstraintIn,
    Model::ConstraintOut,   Model::ExportVariables, Model::ImportVariables, Model::Parameters,
    Model::InitialValues,   Model::Constants};

// While BindRecordedData or a ManyLookups looks up many names, this thread's
// look-ups in the lists it indexed go through its index instead of walking
// the lists.
thread_local VariableNameIndex* bindingIndex = nullptr;

// The first variable in the list having the name, or null.
Variable* FirstNamed(const std::vector<Variable*>& list, const std::string& name)
{
    // A list the index does not cover is still walked, so the result is the same with or without
    // an index, only slower without.
    if (bindingIndex && bindingIndex->Covers(list)) return bindingIndex->First(list, name.c_str());
    for (Variable* v : list)
        if (v->HasName(name.c_str())) return v;
    return nullptr;
}

// Called when a simulator is cleared. The plot manager is passed on unchanged, so a model loses
// its simulator only and keeps its plots.
void UnbindModelsOf(int simulator)
{
    const int n = ModelTable.Count();
    for (int i = 0; i < n; ++i) {
        Model* m = ModelTable.Get(i);
        if (!m || m->GetSimulator() != simulator) continue;
        // The clearing export refused while the model ran, so it is idle
        // here; it lets go of the simulator before it is deleted.
        m->ForgetSimulator();
        m->SetSimulatorAndPlotManager(-1, m->GetPlotManager());
    }
}

// Called when a plot manager is cleared, also when a model clears one itself, so models are
// expected to have updated their own plot manager fields before that call.
void UnbindModelsOfPlotManager(int plotManager)
{
    const int n = ModelTable.Count();
    for (int i = 0; i < n; ++i) {
        Model* m = ModelTable.Get(i);
        if (m && m->GetPlotManager() == plotManager) m->ForgetPlotManager();
    }
}

}  // namespace

int ModelTableIndexOf(const Model* model) { return ModelTable.IndexOf(model); }

int ModelIndexOfSimulator(int simulator)
{
    const int n = ModelTable.Count();
    for (int i = 0; i < n; ++i) {
        Model* m = ModelTable.Get(i);
        if (m && m->GetSimulator() == simulator) return i;
    }
    return -1;
}

void InstallModelSimulatorListener()
{
    SetSimulatorClearedListener(&UnbindModelsOf);
    SetPlotManagerClearedListener(&UnbindModelsOfPlotManager);
}

// Sets up the parts a model needs before anything is bound, then ties each thread message to its
// handler.
Model::Model() : lock_(GlobalSimulationMutex())
{
    breakPoints = std::make_unique<BreakPointList>(this);
    unitProxies = std::make_unique<UnitProxies>();
    ReadSettings();
    multipleRun = std::make_unique<CMultipleRun>(this);
    // Slot 0 is the plot recorder and slot 1 the data files. The null holds the place until
    // ReplaceDataFiles, called next, fills it; that function writes to slot 1 and needs it to
    // exist.
    recorders = {&plotRecorder, nullptr};
    ReplaceDataFiles();
    OnMessage(StartSimulationMessage, RunHandler([this] { OnStartSimulation(); }));
    OnMessage(ContinueSimulationMessage, RunHandler([this] { OnContinueSimulation(); }));
    OnMessage(RealTimeSimulationMessage, RunHandler([this] { OnRealTimeSimulation(); }));
    OnMessage(OneStepMessage, RunHandler([this] { OnOneStep(); }));
    OnMessage(MultipleRunMessage, RunHandler([this] { OnMultipleRun(); }));
    OnMessage(ReadDataFileMessage, RunHandler([this] { OnReadDataFile(); }));
    OnMessage(CalculateOnceMessage, Guarded([this](platform::Message& m) { OnCalculateOnce(m); }));
    OnMessage(StartMatlabMessage, Guarded([this](platform::Message&) { OnStartMatlab(); }));
    OnMessage(ReplayMessage, RunHandler([this] { OnReplay(); }));
    OnMessage(RealTimeReplayMessage, RunHandler([this] { OnRealTimeReplay(); }));
    OnMessage(StopThreadMessage, [this](platform::Message&) { EndThread(0); });
}

Model::~Model()
{
    // The thread has ended (Shutdown joined it), so nothing runs here.
    ClearModelData(0);
    simulator = -1;
}

void Model::ReadSettings()
{
    const char* s = "GenSimProps";
    const platform::ProfileReadBatch batch;
    updateAfterNPoints = platform::GetProfileInt(s, "UpdateAfterNPoints", 15);
    bruteForceAlways = platform::GetProfileInt(s, "BruteForceAlways", 0);
    clearVarsAtStart = platform::GetProfileInt(s, "ClearVarsAtStart", 1);
    distributeCurvesAtEnd = platform::GetProfileInt(s, "DistrCurvesAtEnd", 0);
    maxVarsToShow = platform::GetProfileInt(s, "MaxVarsToShow", 0);
    loop3DReplay = platform::GetProfileInt(s, "Loop3DReplay", 0);
    catchUpInRealtime = platform::GetProfileInt(s, "CatchUpInRealtimeSimulation", 0);
    maximumLagTimeMs = platform::GetProfileInt(s, "MaximumLagTimeInRealtimeSimulation", 0);
    performRealtime = platform::GetProfileInt(s, "PerformRealtimeSimulation", 0);
    progressIntervalMs = platform::GetProfileInt(s, "ProgressIndicatorTimeInterval", 250);
    // A negative interval from the stored settings counts as 0.
    if (progressIntervalMs < 0) progressIntervalMs = 0;
}

// On 1 the caller holds the lock and the model is idle; on 0 the lock is not held, whether the
// wait ran out or a run is going on. Only the first case is logged, so callers that want the
// second one reported use LockIdleOrReport.
int Model::TryLockIdle(platform::SingleLock& lock)
{
    if (!lock.Lock(kCommandLockWaitMs)) {
        PostLogText("Unable to lock the simulation thread");
        return 0;
    }
    // A run command still waiting in the queue, or a stop not yet seen by
    // the run loop, is a run going on for every other thread; the model's
    // own thread (its completion callback) may go on.
    if (BusyForOthers()) {
        lock.Unlock();
        return 0;
    }
    return 1;
}

// The exception for the model's own thread covers runUnderWay alone. A state of RunRunning or a
// multiple run in progress counts as busy for that thread as well.
bool Model::BusyForOthers() const
{
    return runState.load() == RunRunning || multipleRunBusy.load() ||
           (runUnderWay.load() && Id() != platform::GetCurrentThreadId());
}

// The lock is made on the heap because it outlives this call: on success the caller owns it, held,
// and must unlock and delete it, as UnlockSimulation does. On failure the unique_ptr frees it and
// null comes back.
platform::SingleLock* Model::LockIfIdle()
{
    auto lock = std::make_unique<platform::SingleLock>(GlobalSimulationMutex());
    return TryLockIdle(*lock) ? lock.release() : nullptr;
}

// Unlike LockIfIdle this asks only for the simulation lock and not whether a model is idle, so it
// can succeed between two steps of a run.
platform::SingleLock* LockSimulation()
{
    auto lock = std::make_unique<platform::SingleLock>(GlobalSimulationMutex());
    return lock->Lock(kCommandLockWaitMs) ? lock.release() : nullptr;
}

void UnlockSimulation(platform::SingleLock* lock)
{
    if (!lock) return;
    lock->Unlock();
    delete lock;
}

// Replaces the variable that shows the simulator's clock. Index -1 marks it; look-ups, removal and
// the clearing of values all test for that. The old one goes even when no simulator is bound,
// since its storage points into the simulator it was made for.
void Model::MakeTimeVariable()
{
    auto& plain = lists[PlainVariables];
    for (auto it = plain.begin(); it != plain.end(); ++it) {
        if ((*it)->GetIndex() == -1) {
            delete *it;
            plain.erase(it);
            ReleaseRecordedTime();
            // The erase has made the iterator invalid, so the loop must end here.
            break;
        }
    }
    Simulator* s = boundSimulator.Get();
    if (!s) return;
    double* cell = &s->time;
    auto* v = new Variable(timeName.c_str(), -1, cell, Variable::Real, 'V', 0, "");
    v->SetUnitNameWhenAsked("second");
    // The front place matters: FindVariable expects the time variable at position 0 of this list.
    plain.insert(plain.begin(), v);
    ++variablesGeneration;
    // Records the clock under the fixed name "time", whatever timeName says. ReleaseRecordedTime
    // releases the same name.
    boundPlotManager.Call([cell](PlotManager& m) { m.GetVariableDataList().Acquire("time", cell); });
}

void Model::ReleaseRecordedTime()
{
    boundPlotManager.Call([](PlotManager& m) { m.GetVariableDataList().Release("time"); });
}

void Model::ReplaceDataFiles()
{
    dataFiles = std::make_unique<DataFileManager>(this);
    // The assignment above has destroyed the old manager, to which slot 1 still pointed; the slot
    // must follow before anything records.
    recorders[1] = dataFiles.get();
}

void Model::PlotRecorder::RecordPoint()
{
    PlotManager* m = plots_.Get();
    // Stays false without a plot manager: nothing to record into is no refusal.
    refused_ = m && !m->RecordValues();
}

// The list keeps the bare pointer, so the recorder must live until it is removed. Null is turned
// down before any wait for the lock.
int Model::AddRecorder(RunRecorder* recorder)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!recorder || !TryLockIdle(lock)) return 0;
    recorders.push_back(recorder);
    return 1;
}

int Model::RemoveRecorder(RunRecorder* recorder)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;
    // The model's own two stay.
    const auto own = recorders.begin() + 2;
    // The search starts behind the first two, so passing the plot recorder or the data files
    // manager gives 0 and leaves the list as it is.
    const auto at = std::find(own, recorders.end(), recorder);
    if (at == recorders.end()) return 0;
    recorders.erase(at);
    return 1;
}

// Binds, then clears the plot manager the model had made its own if the binding has moved away
// from it. A refused binding leaves plotManager as it was, so nothing is cleared then.
int Model::SetSimulatorAndPlotManager(int sim, int pm)
{
    const int own = ownPlotManager;
    const int result = BindSimulatorAndPlotManager(sim, pm);
    if (own >= 0 && plotManager != own && ownPlotManager == own) {
        // Reset before the clearing, which calls back into the models through the cleared listener
        // and must not find this number still marked as owned.
        ownPlotManager = -1;
        ClearPlotManager(own);
    }
    return result;
}

// The exception lets a model be bound again to the simulator it already has without finding
// itself.
Model* ModelBoundToSimulator(const Simulator* simulator, const Model* except)
{
    if (!simulator) return nullptr;
    const int n = ModelTable.Count();
    for (int i = 0; i < n; ++i) {
        Model* m = ModelTable.Get(i);
        if (m && m != except && m->GetBoundSimulator() == simulator) return m;
    }
    return nullptr;
}

bool RefuseSharedSimulator(const Simulator* simulator, const Model* except)
{
    Model* other = ModelBoundToSimulator(simulator, except);
    if (!other) return false;
    // Two models on one simulator would run on one set of lists and states.
    PostLogError(("The simulator is bound to the model \"" + other->GetName() +
                  "\" already: a simulator serves one model at a time (clear that model first)")
                     .c_str());
    return true;
}

// Checks everything that can refuse before it changes a field, so a refusal leaves the old binding
// whole. The parts made for the old binding, which are the time variable, the multiple run and the
// data files, are then made anew.
int Model::BindSimulatorAndPlotManager(int sim, int pm)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    if (RefuseSharedSimulator(SimulatorFromIndex(sim), this)) return 0;
    simulator = sim;
    plotManager = pm;
    boundSimulator.Set(SimulatorFromIndex(sim));
    boundPlotManager.Set(PlotManagerFromIndex(pm));
    ListenToPlotsOf(boundPlotManager.Get());
    // Taking the simulator away ends here, with the fields and bindings already updated. The
    // result is 0 although the change was made, so 0 alone does not tell a refusal from an
    // unbinding.
    if (sim == -1) return 0;
    if (PlotManager* m = boundPlotManager.Get()) m->SetVersionNumber(KORVEX_VERSION_NUMBER);
    runState = RunIdle;
    MakeTimeVariable();
    multipleRun = std::make_unique<CMultipleRun>(this);
    ReplaceDataFiles();
    if (Simulator* s = boundSimulator.Get()) {
        Simulator::SetMessageFunction(&PostLogText);
        Simulator::SetErrorMessageFunction(&PostLogError);
        Simulator::SetWarningMessageFunction(&PostLogWarning);
        // The kernel's setter reaches only the kernel's copy of the matrix
        // type; this library's own (the optimisers' inverses) reports here.
        CMatrix::SetErrorMessageFunction(&PostLogError);
        RouteSceneMessagesToLog();
        // Settings made while no simulator was bound are kept in the model and reach the simulator
        // here.
        s->SetExplicitEndSimulation(explicitEnd);
        boundSimulator.Call([this](Simulator& e) { e.SetWarp(fastMode); });
    }
    return 1;
}

// Takes the lock without asking for an idle model, so a name can be set during a run. GetName
// returns a copy made under the same lock, so its caller holds nothing that a later SetName
// changes.
void Model::SetName(const char* text)
{
    platform::SingleLock lock(GlobalSimulationMutex(), true);
    name = text ? text : "";
}

std::string Model::GetName()
{
    platform::SingleLock lock(GlobalSimulationMutex(), true);
    return name;
}

void Model::SetExperimentName(const char* file)
{
    // Null clears the name. The simulator gets the text as well, but only the one bound at this
    // moment.
    experimentFile = file ? file : "";
    // The data file is named relative to the experiment from now on.
    if (dataFiles) dataFiles->SetReferencePath({});
    if (Simulator* s = boundSimulator.Get()) {
        MyCString text(experimentFile.c_str());
        s->SetExperimentName(text);
    }
}

namespace {
std::size_t LastSeparator(const std::string& path)
{
    const std::size_t a = path.rfind('\\'), b = path.rfind('/');
    // npos is the largest value of its type, so std::max would prefer "not found" to a real
    // position; both cases are settled first. "C:\runs/x.exp" then gives 7, the later of the two
    // separators.
    if (a == std::string::npos) return b;
    if (b == std::string::npos) return a;
    return std::max(a, b);
}
}  // namespace

// The name without folder and last extension: "C:\runs\a.b.exp" gives "a.b". The dot is looked for
// after the folder is cut off, so a dot in a folder name does no harm.
int Model::GetExperimentName(std::string& out) const
{
    out.clear();
    if (experimentFile.empty()) return 0;
    const std::size_t sep = LastSeparator(experimentFile);
    std::string base = sep == std::string::npos ? experimentFile : experimentFile.substr(sep + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    out = base;
    return 1;
}

int Model::GetExperimentFileName(std::string& out) const
{
    out = experimentFile;
    return out.empty() ? 0 : 1;
}

int Model::GetModelFileName(std::string& out) const
{
    out = modelFile;
    return out.empty() ? 0 : 1;
}

int Model::GetExperimentDirectory(std::string& out) const
{
    out.clear();
    // A bare file name has no folder part: the result is 0 and out stays empty, as it does for an
    // empty name.
    const std::size_t sep = LastSeparator(experimentFile);
    if (sep == std::string::npos) return 0;
    out = experimentFile.substr(0, sep);
    return 1;
}

// ---- Name lookup ----

double* Model::FindStorageInList(const std::vector<Variable*>& list, const std::string& n)
{
    auto whole = [&](const std::string& text) -> double* {
        Variable* v = FirstNamed(list, text);
        return v ? v->GetStorage() : nullptr;
    };
    std::string base;
    int r = 0, c = 0;
    // Without an element suffix the first cell of the variable is the answer.
    if (!SplitElementName(n, base, r, c)) return whole(n);
    if (Variable* v = FirstNamed(list, base)) {
        // Cells lie row after row. In a 3 by 4 variable "m[2,3]" is row 1 and column 2, so the
        // offset is 1 * 4 + 2 = 6.
        if (r >= 0 && r < v->rows && c >= 0 && c < v->cols && v->GetStorage())
            return v->GetStorage() + static_cast<long>(r) * v->cols + c;
        // The base name is known here but the element lies outside it or has no cells. The name is
        // not tried as a whole in this list; FindStorage goes on with the next one.
        return nullptr;
    }
    return whole(n);
}

double* Model::FindStorage(const std::string& n)
{
    for (ListId id : kSearchOrder)
        if (double* cell = FindStorageInList(lists[id], n)) return cell;
    // A second search over all lists, with each backquote read as a backslash. It comes last, so a
    // variable that really has a backquote in its name is found first.
    if (n.find('`') != std::string::npos) {
        std::string retry = n;
        std::replace(retry.begin(), retry.end(), '`', '\\');
        for (ListId id : kSearchOrder)
            if (double* cell = FindStorageInList(lists[id], retry)) return cell;
    }
    return nullptr;
}

// Null means an unknown name as well as a model that is busy; the two cannot be told apart from
// the result.
double* Model::FindStorageLocked(const std::string& n)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return nullptr;
    return FindStorage(n);
}

Variable* Model::FindInList(const std::vector<Variable*>& list, const std::string& n, int& row, int& column,
                            int wholeAllowed, bool& found)
{
    found = false;
    // Set again for each list, so indices left by an element outside one list's variable do not
    // reach the next. -1 tells the caller that the whole variable was named; with wholeAllowed it
    // gets element 0,0 instead.
    row = column = wholeAllowed ? 0 : -1;
    auto whole = [&](const std::string& text) -> Variable* {
        Variable* v = FirstNamed(list, text);
        // The time variable has index -1 and is passed over here; FindVariable looks at it
        // separately, after all lists.
        return v && v->GetIndex() >= 0 ? v : nullptr;
    };
    std::string base;
    int r = 0, c = 0;
    if (!SplitElementName(n, base, r, c)) return whole(n);
    if (Variable* v = FirstNamed(list, base)) {
        row = r;
        column = c;
        found = true;  // the list answers, inside or not
        if (r >= 0 && r < v->rows && c >= 0 && c < v->cols) return v;
        return nullptr;
    }
    // A name that holds brackets ("m[2]", "[k]") names the whole variable.
    return whole(n);
}

Variable* Model::FindVariable(const std::string& n, int& row, int& column, int wholeAllowed)
{
    for (int pass = 0; pass < 2; ++pass) {
        std::string text = n;
        if (pass == 1) {
            if (n.find('`') == std::string::npos) break;
            std::replace(text.begin(), text.end(), '`', '\\');
        }
        for (ListId id : kSearchOrder) {
            bool answered = false;
            // The answered flag is not used to stop: an element outside the variable of one list
            // may still be found in a later list.
            if (Variable* v = FindInList(lists[id], text, row, column, wholeAllowed, answered)) return v;
        }
    }
    // The last resort, so a variable in another list that shares the name of the time variable
    // comes first.
    if (n == timeName && !lists[PlainVariables].empty() && lists[PlainVariables][0]->HasName(n.c_str())) {
        row = column = wholeAllowed ? 0 : -1;
        return lists[PlainVariables][0];
    }
    return nullptr;
}

Variable* Model::FindVariableLocked(const std::string& n, int& row, int& column, int wholeAllowed)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return nullptr;
    return FindVariable(n, row, column, wholeAllowed);
}

// Works like FindVariable but sees only parameters, initial values and constants, in that order. A
// state or the time variable is not found here, even when the name is right.
Variable* Model::FindParameter(const std::string& n, int& row, int& column, int wholeAllowed)
{
    for (int pass = 0; pass < 2; ++pass) {
        std::string text = n;
        if (pass == 1) {
            if (n.find('`') == std::string::npos) break;
            std::replace(text.begin(), text.end(), '`', '\\');
        }
        for (ListId id : {Parameters, InitialValues, Constants}) {
            bool answered = false;
            if (Variable* v = FindInList(lists[id], text, row, column, wholeAllowed, answered)) return v;
        }
    }
    return nullptr;
}

Variable* Model::FindParameterLocked(const std::string& n, int& row, int& column, int wholeAllowed)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return nullptr;
    return FindParameter(n, row, column, wholeAllowed);
}

// Matches are appended, and what out already holds stays. Constants are left out, though
// FindParameter does look among them.
void Model::CollectParametersMatching(const std::string& filter, std::vector<Variable*>& out)
{
    for (ListId id : {Parameters, InitialValues})
        for (Variable* v : lists[id])
            if (v->NamesContain(filter.c_str())) out.push_back(v);
}

// Empty parts are kept: with "." as separator, "a..b" gives "a", "" and "b", and an empty name
// gives one empty part. Parts are appended to what the caller passes in.
void Model::SplitHierarchicalName(const std::string& n, std::vector<std::string>& parts) const
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = n.find(hierarchySeparator, start);
        if (at == std::string::npos) break;
        parts.push_back(n.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(n.substr(start));
}

// Run 0 of the recorded data, or null when there is no plot manager, no data of that name or no
// such run. The samples belong to the data, not to the caller.
const SampleArray* Model::GetRecordedRun(const std::string& n)
{
    PlotManager* m = boundPlotManager.Get();
    VariableData* d = m ? m->GetVariableDataList().Find(n.c_str()) : nullptr;
    return d ? d->GetRun(0) : nullptr;
}

int Model::CollectReferencedFiles(std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    if (!experimentFile.empty()) files.push_back(experimentFile);
    if (PlotManager* m = boundPlotManager.Get()) m->CollectUsedFiles(files);
    std::string dir;
    // Relative texts need a folder to start from and the containment test needs one to compare
    // with, so without it only the files gathered so far are given. That is still a success.
    if (!GetExperimentDirectory(dir)) return 1;
    std::error_code ec;
    // Both sides of the later comparison are made canonical, so that ".." parts and links are
    // resolved before the folders are compared.
    const fs::path root = fs::weakly_canonical(fs::path(dir), ec);
    if (ec) return 1;
    // A text parameter names a file to pack only when that file lies inside
    // the experiment folder: an experiment from someone else must not make
    // the packer collect arbitrary files of the user.
    for (Variable* v : lists[Parameters]) {
        if (v->arithType != Variable::String || !v->GetStorage()) continue;
        const long n = static_cast<long>(v->rows) * v->cols;
        for (long i = 0; i < n; ++i) {
            // A cell of a text variable holds a number that stands for the text, so it goes
            // through the text table.
            const char* text = platform::LookupText(v->GetStorage()[i]);
            if (!text || !*text) continue;
            std::string t = text;
            std::replace(t.begin(), t.end(), '\\', '/');
            fs::path candidate = fs::path(t).is_absolute() ? fs::path(t) : root / t;
            const fs::path full = fs::weakly_canonical(candidate, ec);
            if (ec || !fs::is_regular_file(full, ec)) continue;
            // For a root "/exp", the file "/exp/data/a.txt" gives "data/a.txt" and is kept, while
            // "/other/a.txt" gives "../other/a.txt" and is passed over. An empty result means that
            // no relative path exists, as between two drives.
            auto rel = full.lexically_relative(root);
            if (rel.empty() || *rel.begin() == "..") continue;
            files.push_back(full.string());
        }
    }
    return 1;
}

// ---- Variables ----

std::vector<Variable*>* Model::ListOfKind(char kind, double** base, long* baseSize)
{
    // Maps the kind letter to its list and to the cells a new variable may take when its caller
    // brings none. Kinds with hasBase false leave the base null, so their callers must give
    // storage. 'I' and 'B' share one list but only 'I' has a base; the same goes for 's' with 'D'
    // and 'R' with 'N'.
    ListId id;
    bool hasBase = true;
    switch (kind) {
    case 'P': id = Parameters; break;
    case 'V': id = PlainVariables; hasBase = false; break;
    case 'I': id = InitialValues; break;
    case 'B': id = InitialValues; hasBase = false; break;
    case 's': id = States; break;
    case 'D': id = States; hasBase = false; break;
    case 'R': id = Rates; break;
    case 'N': id = Rates; hasBase = false; break;
    case 'S': id = DependentStates; break;
    case 'r': id = DependentRates; break;
    case 'A': id = AlgLoopIn; break;
    case 'a': id = AlgLoopOut; break;
    case 'C': id = ConstraintIn; break;
    case 'c': id = ConstraintOut; break;
    case 'k': id = Constants; hasBase = false; break;
    case 'e': id = ImportVariables; hasBase = false; break;
    case 'E': id = ExportVariables; hasBase = false; break;
    default: return nullptr;
    }
    *base = nullptr;
    *baseSize = 0;
    if (hasBase) {
        // Initial values take their cells from the vector the simulator allocated, kept in fields
        // of its own by AllocateStatesAndRates.
        if (id == InitialValues) {
            *base = initialStateBase;
            *baseSize = initialStateSize;
        } else {
            *base = bases[id];
            *baseSize = baseSizes[id];
        }
    }
    return &lists[id];
}

int Model::AllocateStatesAndRates(int nI, int nD, int nA, int nC)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    for (ListId id : {States, Rates, DependentStates, DependentRates, AlgLoopIn, AlgLoopOut, ConstraintIn,
                      ConstraintOut}) {
        // The old bases are dropped before the allocation, which may free or move their cells. If
        // it fails they stay null, and AddVariable reports missing memory instead of handing out
        // old cells.
        bases[id] = nullptr;
        baseSizes[id] = 0;
    }
    initialStateBase = nullptr;
    initialStateSize = 0;
    double* initialStates = nullptr;
    const int allocated = boundSimulator.Call(0, [&](Simulator& s) {
        const int ok = AllocateSimulatorStates(s, nI, nD, nA, nC);
        initialStates = s.GetKorvexInitialStates();
        return ok;
    });
    if (!allocated) return 0;
    initialStateBase = initialStates;
    // The initial vector covers all four groups: 3, 2, 1 and 0 give 6 cells. A negative count adds
    // nothing, and without a vector the size is 0, so no cell can be given out.
    initialStateSize = initialStateBase ? std::max(0, nI) + std::max(0, nD) + std::max(0, nA) + std::max(0, nC) : 0;
    return 1;
}

int Model::AllocateDiscreteStatesAndRates(int system, int nStates)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    return boundSimulator.Call(0, [&](Simulator& s) { return s.AllocateDiscreteStatesAndRates(system, nStates); });
}

// Adds one variable at the end of its kind's list and returns its storage, either the caller's own
// or a cell of the allocated vector. Null means busy, an unknown kind or no cell left. The
// variable's index is its position in the list at this moment.
double* Model::AddVariable(const char* n, char kind, int arithType, int flag, double* storage, const char* unit,
                           const char* description)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return nullptr;
    runState = RunIdle;
    double* base = nullptr;
    long baseSize = 0;
    std::vector<Variable*>* list = ListOfKind(kind, &base, &baseSize);
    if (!list) return nullptr;
    const int count = static_cast<int>(list->size());
    if (!storage) {
        if (!base) {
            PostLogError("No Memory given in adding variable: Maybe discrete initials, or states added????");
            return nullptr;
        }
        // Cells beyond the allocated vector belong to nobody.
        if (count >= baseSize) {
            // With 6 cells the positions 0 to 5 pass and the seventh variable is refused.
            PostLogError("No Memory given in adding variable: more variables than allocated cells");
            return nullptr;
        }
        storage = base + count;
    }
    auto* v = new Variable(n, count, storage, arithType, kind, flag, description);
    if (unit && *unit) v->SetUnitName(unit);
    list->push_back(v);
    // An index in use must learn of the new variable at once, or look-ups through it would miss
    // the name until the index is dropped.
    if (bindingIndex) bindingIndex->Add(*list, v);
    // Raised by each change to the variables or their names, so that what was derived from them
    // can be seen to be out of date.
    ++variablesGeneration;
    return storage;
}

// The counterpart of AddVariable for a variable described by a structure, which may have rows and
// columns. When the caller gives no storage, the cell chosen here is written back into the
// structure, which is how the caller learns of it.
void Model::AddVariableStructure(VariableStructure* r)
{
    if (!r) return;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    runState = RunIdle;
    double* base = nullptr;
    long baseSize = 0;
    std::vector<Variable*>* list = ListOfKind(r->kind, &base, &baseSize);
    if (!list) return;
    const int count = static_cast<int>(list->size());
    if (!r->storage) {
        if (!base) {
            PostLogError("No Memory given in adding variable: Maybe discrete initials, or states added????");
            return;
        }
        // Rows or columns below 1 count as one, so 2 by 0 asks for 2 cells and 0 by 0 for one.
        const long cells = static_cast<long>(std::max(1, r->rows)) * std::max(1, r->columns);
        if (count + cells > baseSize) {
            PostLogError("No Memory given in adding variable: more variables than allocated cells");
            return;
        }
        r->storage = base + count;
    }
    auto* v = new Variable(count, r);
    if (r->unit && *r->unit) v->SetUnitName(r->unit);
    list->push_back(v);
    if (bindingIndex) bindingIndex->Add(*list, v);
    ++variablesGeneration;
}

void Model::AddAliasName(const char* n, const char* alias, int flag)
{
    if (!n || !alias) return;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    int r = 0, c = 0;
    // A new name may move the variable's names, into which an index points.
    bindingIndex = nullptr;
    // Look-ups by the new name reach the same variable and storage. An unknown name is passed over
    // without a message.
    if (Variable* v = FindVariable(n, r, c, 1)) v->AddName(alias, flag);
    ++variablesGeneration;
}

void Model::ClearModelVariables()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    // Clears the contents but keeps simulator and plot manager bound, so the time variable is made
    // again at once.
    ClearModelData(1);
}

void Model::RemoveVariable(const char* n)
{
    if (!n) return;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    auto& list = lists[PlainVariables];
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Of the variables in this list only those of kind 'V' can go, and the index test keeps
        // the time variable, which belongs to the binding.
        if ((*it)->kind == 'V' && (*it)->HasName(n) && (*it)->GetIndex() >= 0) {
            // The variable window shows the kept tree; both go with it.
            SetVariableWindow(nullptr);
            variableTree.reset();
            if (bindingIndex && bindingIndex->Covers(list)) bindingIndex = nullptr;
            // Comes before the delete, as it reads the variable's storage and size to find
            // everything that points there.
            ForgetVariable(*it);
            delete *it;
            list.erase(it);
            ++variablesGeneration;
            return;
        }
    }
}

// Lets go of everything that refers to the variable's cells: selection entries, unit proxies,
// recorded data and the settings of a multiple run. The variable itself is left to the caller and
// must still be whole.
void Model::ForgetVariable(const Variable* v)
{
    const double* begin = v->GetStorage();
    const double* end = begin ? begin + std::max(1, v->rows * v->cols) : nullptr;
    auto inside = [&](const double* cell) {
        // The cells from begin up to but not including end. std::less orders pointers into
        // unrelated arrays, for which the plain < promises nothing. A variable without storage has
        // no cells inside.
        return begin && !std::less<const double*>()(cell, begin) && std::less<const double*>()(cell, end);
    };
    for (std::vector<Variable*>* list : {&favorites, &inputProbes, &outputProbes})
        std::erase_if(*list, [&](Variable* entry) {
            if (!inside(entry->GetStorage())) return false;
            delete entry;
            return true;
        });
    // Recorded data of a variable shown in another unit points to a proxy cell and not into the
    // variable, so both addresses are looked for below.
    const std::vector<const double*> proxies = unitProxies->Forget(v);
    if (PlotManager* m = boundPlotManager.Get()) {
        VariableDataList& data = m->GetVariableDataList();
        for (int i = 0; i < data.GetSize(); ++i) {
            VariableData* d = data.GetAt(i);
            const double* live = d->GetLive();
            if (inside(live) || std::find(proxies.begin(), proxies.end(), live) != proxies.end())
                d->Bind(nullptr, d->GetRecordOnce());
        }
    }
    if (multipleRun && multipleRun->settings) multipleRun->settings->ForgetVariable(v);
}

// Adds one entry for each element. An entry is a new Variable that shares the storage of the
// original, so it shows the live value, and it must go before that storage does; ForgetVariable
// sees to this.
void Model::AddToSelection(std::vector<Variable*>& list, Variable* v, const std::string& n, int row, int col)
{
    std::string base;
    int r = 0, c = 0;
    // Brackets of the variable's own name ("m[2]", "[k]") give no element.
    const bool suffix = !v->HasName(n.c_str()) && SplitElementName(n, base, r, c);
    if (!suffix) base = n;
    // A whole variable is spread over its elements: a 2 by 2 matrix calls this again four times,
    // with real rows and columns, so the calls go one level deep.
    if ((row == -1 || col == -1) && !suffix) {
        for (int i = 0; i < v->rows; ++i)
            for (int j = 0; j < v->cols; ++j) AddToSelection(list, v, n, i, j);
        return;
    }
    if (suffix) {
        // An element written in the name wins over the row and column passed in: "A[2,1]" gives
        // row 1 and column 0.
        row = r;
        col = c;
    }
    // The same name and element a second time changes nothing.
    for (Variable* e : list)
        if (e->HasName(base.c_str()) && e->elementRow == row && e->elementCol == col) return;
    auto* entry = new Variable(base.c_str(), static_cast<int>(list.size()), v->GetStorage(), v->arithType, v->kind, 0,
                               v->description.c_str());
    // The size of the whole variable is kept beside the element, since the storage pointer is that
    // of the first cell and not of the element.
    entry->rows = v->rows;
    entry->cols = v->cols;
    entry->elementRow = row;
    entry->elementCol = col;
    entry->isElementEntry = v->rows * v->cols >= 2 ? 1 : 0;
    list.push_back(entry);
}

void Model::AddSelectionByName(std::vector<Variable*>& list, const char* n)
{
    if (!n) return;
    // The list is recognised by its address, to put the name of the export that was called into
    // the refusal.
    const char* what = &list == &favorites     ? "AddVariableToFavorites"
                       : &list == &inputProbes ? "AddVariableToInputProbes"
                                               : "AddVariableToOutputProbes";
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, what)) return;
    int r = 0, c = 0;
    // With wholeAllowed 0 a name without an element comes back with -1, and AddToSelection then
    // adds every element.
    Variable* v = FindVariable(n, r, c, 0);
    if (!v) return;
    AddToSelection(list, v, n, r, c);
}

std::vector<Variable*>* Model::SelectionList(int type)
{
    switch (type) {
    case 1: return &favorites;
    case 2: return &inputProbes;
    case 3: return &outputProbes;
    default: return nullptr;
    }
}

void Model::RemoveFromSelection(std::vector<Variable*>& list, const char* n)
{
    if (!n) return;
    std::string base;
    int r = 0, c = 0;
    // The result is not needed: without a suffix the base is the whole name and the element 0,0,
    // so a plain matrix name takes out the entry of its first element.
    SplitElementName(n, base, r, c);
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The whole name of a one-element entry, brackets and all, or a
        // base name with the element.
        const bool whole = !(*it)->isElementEntry && (*it)->HasName(n);
        if (whole || ((*it)->HasName(base.c_str()) && (*it)->elementRow == r && (*it)->elementCol == c)) {
            delete *it;
            list.erase(it);
            // At most one entry goes in a call, and the iterator is invalid after the erase.
            return;
        }
    }
}

// ---- Clearing ----

void Model::ClearModel(int keepBindings)
{
    // A busy model is left as it is without the "still running" error that ClearModelVariables
    // posts.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return;
    ClearModelData(keepBindings);
}

void Model::FreeOldFormatStorage()
{
    oldFormatArrays.clear();
    oldFormatConstants.clear();
    for (ListId id : {Parameters, PlainVariables}) {
        bases[id] = nullptr;
        baseSizes[id] = 0;
    }
}

// Empties the model. The caller holds the simulation lock or, as in the destructor, knows that
// nothing runs any more. With keepBindings the simulator and plot manager stay bound; without it
// the plot manager is let go and cleared too.
void Model::ClearModelData(int keepBindings)
{
    experimentChanged = 0;
    // Before the variables are deleted, so that no window still shows them.
    CloseModelWindows();
    ReleaseRecordedTime();
    // The simulator's lists point into the cells freed below.
    boundSimulator.Call([](Simulator& s) { s.ClearInstructions(); });
    if (discreteSystem >= 0) {
        boundSimulator.Call([this](Simulator& s) { s.DeleteDiscreteSystem(discreteSystem); });
        discreteSystem = -1;
    }
    for (auto& list : lists) {
        for (Variable* v : list) delete v;
        list.clear();
    }
    for (auto* sel : {&favorites, &inputProbes, &outputProbes}) {
        for (Variable* v : *sel) delete v;
        sel->clear();
    }
    name.clear();
    description = ModelDescription();
    breakPoints->Clear();
    unitProxies->Clear();
    playbackClock.reset();
    ++variablesGeneration;
    FreeOldFormatStorage();
    for (auto& b : bases) b = nullptr;
    for (auto& s : baseSizes) s = 0;
    initialStateBase = nullptr;
    initialStateSize = 0;
    if (keepBindings) {
        // The time variable was deleted with the lists, and its recording released above; both are
        // set up again for the simulator that stays.
        if (boundSimulator) MakeTimeVariable();
        dataFiles->RebindColumns();
    } else {
        // The model stops listening and forgets the plot manager before clearing it, so that the
        // clearing does not come back to a model still bound to it.
        ListenToPlotsOf(nullptr);
        boundPlotManager.Forget();
        if (plotManager == ownPlotManager) ownPlotManager = -1;
        ClearPlotManager(plotManager);
        plotManager = -1;
        ReplaceDataFiles();
    }
    // The multiple run refers to variables by pointer; it has to look them up again among those
    // that are left.
    multipleRun->RebindVariables();
    runState = RunIdle;
}

void Model::ClearVariableValues()
{
    // A large model's million variables take a while: a stop of the run's
    // set-up ends the clearing, which the next start does again whole.
    std::size_t looked = 0;
    // Only lists whose values a run works out or brings in. Parameters, initial values, constants
    // and states are not among them and keep what they hold.
    for (ListId id : {PlainVariables, ExportVariables, ImportVariables, Rates, DependentStates, AlgLoopOut}) {
        for (Variable* v : lists[id]) {
            // Counted over all lists together: the stop is asked for at the first variable and
            // then at each 4096th, which keeps the cost of asking small.
            if (looked++ % 4096 == 0 && SetUpStopAsked()) return;
            // The cell of a text variable holds the number of a text, and a zero there would lose
            // the text.
            if (v->arithType == Variable::String || !v->GetStorage()) continue;
            if (v->GetIndex() < 0) continue;  // the kernel's time cell is the kernel's
            const long n = static_cast<long>(v->rows) * v->cols;
            std::fill(v->GetStorage(), v->GetStorage() + n, 0.0);
        }
    }
}

Model::ManyLookups::ManyLookups(Model& model)
{
    // The inner object then has no index of its own, and its destructor leaves the outer one's in
    // use.
    if (bindingIndex) return;  // an outer one serves
    std::vector<const std::vector<Variable*>*> indexed;
    for (ListId id : kSearchOrder) indexed.push_back(&model.lists[id]);
    index = std::make_unique<VariableNameIndex>(indexed);
    bindingIndex = index.get();
}

Model::ManyLookups::~ManyLookups()
{
    // Taken out of use only if it is still this one: AddAliasName or RemoveVariable may have
    // dropped it already. The pointer is per thread, so the object must end on the thread that
    // made it.
    if (index && bindingIndex == index.get()) bindingIndex = nullptr;
}

// Connects each recorded name with the cell it is read from, through a unit proxy where one
// applies. Names that match no variable are bound as well, with an empty unit and no cell.
void Model::BindRecordedData()
{
    PlotManager* m = boundPlotManager.Get();
    if (!m) return;
    VariableDataList& data = m->GetVariableDataList();
    // The recorded data may still point to these proxies. From here on each name must be bound
    // again or let go, on every way out.
    unitProxies->Clear();
    // Nothing recorded yet (an experiment loaded before any name is): a
    // large model's index would be built for nothing.
    if (data.GetSize() == 0) {
        multipleRun->RebindVariables();
        return;
    }
    // One index for all names keeps binding linear in the number of
    // variables; it lives only while nothing can change them.
    // A run's set-up stopped on request: the names from the first let go of
    // the unit proxies just cleared and are bound again at the next start.
    auto letGoFrom = [&data](int first) {
        // Names before the given one already have their new cells and keep them.
        for (int j = first; j < data.GetSize(); ++j) data.GetAt(j)->Bind(nullptr, 0);
    };
    std::vector<const std::vector<Variable*>*> indexed;
    for (ListId id : kSearchOrder) indexed.push_back(&lists[id]);
    VariableNameIndex index(indexed, [this] { return SetUpStopAsked(); });
    // The index building itself can be stopped. No name has been bound yet then, so all of them
    // let go.
    if (!index.Complete()) {
        letGoFrom(0);
        return;
    }
    struct Scope {
        explicit Scope(VariableNameIndex* i) { bindingIndex = i; }
        // The index is a local of this function; the destructor clears the thread's pointer to it
        // on the early returns too, where it would otherwise be left dangling.
        ~Scope() { bindingIndex = nullptr; }
    } scope(&index);
    for (int i = 0; i < data.GetSize(); ++i) {
        VariableData* d = data.GetAt(i);
        if (i % 4096 == 0 && SetUpStopAsked()) {
            letGoFrom(i);
            return;
        }
        // Two look-ups, as FindStorage gives the cell of the very element, while the unit and the
        // kind come from the variable it belongs to.
        double* cell = FindStorage(d->GetName());
        int r = 0, c = 0;
        Variable* v = FindVariable(d->GetName(), r, c, 1);
        d->SetUnitText(v ? v->GetShownUnitName().c_str() : "");
        // Parameters, initial values and constants are marked to be recorded once instead of at
        // every point.
        const int once = v && (v->kind == 'P' || v->kind == 'I' || v->kind == 'k') ? 1 : 0;
        // A variable shown in a display unit is recorded in that unit.
        d->Bind(unitProxies->Bind(v, cell), once);
    }
    multipleRun->RebindVariables();
}

// ---- Recorded runs ----

namespace {

// Scales first, since the redraw shows what the scaling and the distribution of the curves have
// set.
void RescaleAndRedraw(PlotManager& m, bool distribute)
{
    m.AutoScale();
    if (distribute) m.DistributeCurves();
    m.Redraw();
}

// Ends the engine's run so that the next start initialises afresh.
void EndSimulatorRun(Simulator* s)
{
    if (s) {
        s->TerminateSimulation();
        s->SetNotInitialized();
    }
}

}  // namespace

// On true the caller holds the lock and the model is idle. On false the lock is not held and the
// error has been posted, so callers just return.
bool Model::LockIdleOrReport(platform::SingleLock& lock)
{
    if (TryLockIdle(lock)) return true;
    PostLogError(kStillRunning);
    return false;
}

bool Model::LockIdleStoppingReplay(platform::SingleLock& lock)
{
    if (!StartPrologue(lock) || BusyForOthers()) {
        // Either test may have failed, and after the second the lock is held; it must not stay so
        // when the caller is refused.
        lock.Unlock();
        PostLogError(kStillRunning);
        return false;
    }
    // A replay reads the recorded runs that the callers are about to clear.
    if (playbackClock) playbackClock->Pause();
    return true;
}

void Model::RefreshPlots()
{
    if (PlotManager* m = boundPlotManager.Get()) RescaleAndRedraw(*m, distributeCurvesAtEnd);
}

// Takes the PlotManager method to call as an argument, so that each kind of change to the runs is
// followed by the same refresh of the shown numbers.
void Model::ChangeRuns(void (PlotManager::*change)())
{
    boundPlotManager.Call([change](PlotManager& m) { (m.*change)(); });
    GuardedExport([] { RefreshShownNumericalValuesCross(); });
}

void Model::CreateNewRun()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    // Set even when no plot manager is bound: a later start begins anew instead of continuing.
    runState = RunIdle;
    PlotManager* m = boundPlotManager.Get();
    if (!m) return;
    m->CreateNewRun();
    RescaleAndRedraw(*m, distributeCurvesAtEnd);
}

void Model::ClearLastRun()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleStoppingReplay(lock)) return;
    // The recorded points go, so the engine must not continue from where they ended; the next
    // start initialises from the beginning.
    EndSimulatorRun(boundSimulator.Get());
    runState = RunIdle;
    if (PlotManager* m = boundPlotManager.Get()) {
        m->ClearLastRun();
        RescaleAndRedraw(*m, distributeCurvesAtEnd);
    }
    RefreshEditors(0);
}

// For callers that hold the lock already. It neither ends the engine's run nor redraws, so a
// caller that needs these does them itself.
void Model::ClearLastRunUnlocked()
{
    runState = RunIdle;
    if (PlotManager* m = boundPlotManager.Get()) m->ClearLastRun();
}

void Model::ClearLastRunAndRedraw()
{
    ClearLastRunUnlocked();
    if (PlotManager* m = boundPlotManager.Get()) m->Redraw();
}

void Model::ClearPreviousRuns()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    if (PlotManager* m = boundPlotManager.Get()) {
        // Unlike ClearLastRun and ClearAllRuns this leaves the engine and the run state alone, as
        // the last run stays and can still be continued.
        m->ClearPreviousRuns();
        m->Redraw();
    }
}

void Model::ClearAllRuns()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleStoppingReplay(lock)) return;
    // The same order as in ClearLastRun: first the engine's run ends, then the data goes, then
    // plots and editors show the result.
    EndSimulatorRun(boundSimulator.Get());
    runState = RunIdle;
    if (PlotManager* m = boundPlotManager.Get()) {
        m->ClearAllRuns();
        m->Redraw();
    }
    RefreshEditors(0);
}

void Model::SetModelNotInitialized()
{
    // Resetting the state under a running loop would leave a run that no
    // stop request can reach.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "SetModelNotInitialized")) return;
    runState = RunIdle;
}

void Model::SetFastMode(int on)
{
    // A switch: the experiment stores and reads it as 0 or 1.
    on = on != 0 ? 1 : 0;
    // A run goes on in the mode it began with.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    fastMode = on;
    // Reaches the simulator bound now. One bound later gets the stored value from
    // BindSimulatorAndPlotManager.
    boundSimulator.Call([on](Simulator& s) { s.SetWarp(on); });
}
