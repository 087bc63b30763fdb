// Model: run commands (caller's thread) and the run loop (model thread).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <mutex>
#include <condition_variable>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/roundtripnumbers.h"
#include "platform/trace.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/external/modelexternallink.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/unitproxies.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/runuse.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/plotmanager.h"

namespace {

// A run command refused because another is under way.
constexpr const char* kRunStillRunning = "Simulation Still running: Stop simulation first.";

// The handshake of one synchronous evaluation; shared with the handler so
// that a caller that gave up waiting leaves nothing dangling.
struct CalculateOnceState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

// The models whose command's end is being reported, each with the thread
// that reports it: for every other thread the command goes on until its
// caller has heard of its end, so that a caller that polls StopSimulation
// sees it idle only then (the reporting thread itself, the callback, may give
// the next command at once).
class EndsBeingReported;

// One report under way: it lives on the reporting thread's stack and is
// linked into the list, so that reporting an end needs no memory (an end
// may be reported because memory ran out).
struct ReportScope {
    explicit ReportScope(const Model* m);
    ~ReportScope();
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;
    const Model* model;
    platform::ThreadId thread;
    ReportScope* next = nullptr;
};

class EndsBeingReported {
public:
    void Add(ReportScope* report)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        report->next = first_;
        first_ = report;
    }
    void Remove(ReportScope* report)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        for (ReportScope** link = &first_; *link; link = &(*link)->next)
            if (*link == report) {
                *link = report->next;
                return;
            }
    }
    bool ElsewhereFor(const Model* model) const
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        const platform::ThreadId self = platform::GetCurrentThreadId();
        for (const ReportScope* r = first_; r; r = r->next)
            if (r->model == model && r->thread != self) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    ReportScope* first_ = nullptr;
};

EndsBeingReported& EndsReported()
{
    // Constant-initialised, so that it is there before any static object's
    // constructor and after any one's destructor.
    static constinit EndsBeingReported reports;
    return reports;
}

ReportScope::ReportScope(const Model* m) : model(m), thread(platform::GetCurrentThreadId())
{
    EndsReported().Add(this);
}

ReportScope::~ReportScope()
{
    EndsReported().Remove(this);
}

}  // namespace

// ---- Helpers ----

bool Model::PostCommand(unsigned message, int retries, std::any payload)
{
    if (Post(message, 0, 0, payload)) return true;
    for (int i = 0; i < retries; ++i) {
        platform::Sleep(100);
        if (Post(message, 0, 0, payload)) return true;
    }
    return false;
}

void Model::StoreCompletionTarget(CompletionCallback callback, platform::HWND window, unsigned message)
{
    const std::lock_guard<std::mutex> guard(targetMutex);
    completionCallback = callback;
    notifyWindow = window;
    notifyMessage = message;
}

void Model::ClearCompletionTarget()
{
    const std::lock_guard<std::mutex> guard(targetMutex);
    completionCallback = nullptr;
    notifyWindow = 0;
    notifyMessage = 0;
}

void Model::TakeCommand(CompletionCallback callback, platform::HWND window, unsigned message)
{
    const std::lock_guard<std::mutex> guard(targetMutex);
    completionCallback = callback;
    notifyWindow = window;
    notifyMessage = message;
    stopBeforeBegin = false;
    runUnderWay = true;
    // A command that ends before its run begins (refused by its set-up)
    // says it ran for the time since it was taken, not since the last run.
    runStartTick = platform::timeGetTime();
}

void Model::ClearReportedCompletionTarget()
{
    const std::lock_guard<std::mutex> guard(targetMutex);
    if (runUnderWay.load()) return;
    completionCallback = nullptr;
    notifyWindow = 0;
    notifyMessage = 0;
}

void Model::ReportCompletion(int stopped)
{
    ++completionsReported;
    // The command is over before its caller hears of it: the caller may
    // start the next from the callback, or from another thread as soon as it
    // sees none under way; the target is taken before, so that the next
    // command's own is neither called nor cleared for this end. The single
    // runs of a series report to nobody; the series ends the command.
    CompletionCallback callback = nullptr;
    platform::HWND window = 0;
    unsigned message = 0;
    const ReportScope reporting(this);
    {
        const std::lock_guard<std::mutex> guard(targetMutex);
        callback = completionCallback;
        window = notifyWindow;
        message = notifyMessage;
        if (!multipleRunBusy.load()) runUnderWay = false;
    }
    if (callback)
        callback();
    else if (window && message)
        platform::PostMessage(window, message, stopped ? 1 : 0, 0);
}

void Model::CompleteAtOnce(CompletionCallback callback, platform::HWND window, unsigned message)
{
    StoreCompletionTarget(callback, window, message);
    ReportCompletion(0);
    ClearReportedCompletionTarget();
}

bool Model::FinishedBeforeStart(platform::SingleLock& lock)
{
    if (!explicitEnd || CheckPreInitialize()) return false;
    runState = RunFinished;
    runEnd = RunEndFailed;
    lock.Unlock();
    ReportCompletion(0);
    ClearReportedCompletionTarget();
    return true;
}

bool Model::HasExternalVariables() const
{
    return !lists[ImportVariables].empty() || !lists[ExportVariables].empty();
}

void Model::AddElapsedTime() { runTimeMs += platform::timeGetTime() - runStartTick; }

int Model::StartPrologue(platform::SingleLock& lock, bool keepReplay)
{
    if (!lock.Lock(kCommandLockWaitMs)) return 0;
    if (keepReplay || !playbackClock || !playbackClock->IsPlaying()) return 1;
    // The replay sees the request between two samples and ends.
    runState = RunStopRequested;
    lock.Unlock();
    platform::Sleep(1000);
    return TryLockIdle(lock);
}

bool Model::RefuseRunCommand()
{
    PostLogError(kRunStillRunning);
    return false;
}

bool Model::AcceptRunCommand(platform::SingleLock& lock, CompletionCallback callback, platform::HWND window,
                             unsigned message, int setBruteForce, bool checkStart)
{
    // A command taken and not yet ended (one still in the queue too): a
    // second would make a second run that nobody waits for.
    if (IsRunUnderWay()) return RefuseRunCommand();
    if (setBruteForce >= 0) bruteForce = setBruteForce;
    TakeCommand(callback, window, message);
    return !(checkStart && FinishedBeforeStart(lock));
}

bool Model::PostRunCommand(unsigned message)
{
    if (PostCommand(message, 5)) return true;
    PostLogError("The run command could not be handed to the model's thread");
    ReportCompletion(0);
    ClearReportedCompletionTarget();
    return true;
}

platform::ThreadMessageHandler Model::RunHandler(std::function<void()> handler)
{
    return Guarded([this, handler = std::move(handler)](platform::Message&) {
        const unsigned long reported = completionsReported.load();
        continuationPosted = false;
        if (stopBeforeBegin.exchange(false) && runUnderWay.load() && !multipleRunBusy.load()) {
            // Stopped before it began: it ends as interrupted, having done
            // nothing, and says so before the caller hears of it.
            runEnd = RunEndInterrupted;
            PostLogInfo("Simulation interrupted before it began");
            ReportCompletion(1);
            ClearReportedCompletionTarget();
            return;
        }
        handler();
        // No second command can be taken before this one's end is reported,
        // so an unchanged count means this command's end is still owed.
        if (runUnderWay.load() && !continuationPosted && completionsReported.load() == reported &&
            !multipleRunBusy.load()) {
            ReportCompletion(0);
            ClearReportedCompletionTarget();
        }
    });
}

// ---- Commands ----

bool Model::StartSimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (IsRunUnderWay()) return RefuseRunCommand();
    multipleRunTimeMs = 0;
    if (HasExternalVariables()) {
        // The master drives the run over the external link; its end reports
        // the completion. A link only just made does not start the run.
        lock.Unlock();
        if (NotifyModelExternalRunStarted(ModelTableIndexOf(this)))
            StoreCompletionTarget(callback, window, message);
        else
            CompleteAtOnce(callback, window, message);
        return true;
    }
    if (!AcceptRunCommand(lock, callback, window, message, bruteForceAlways ? 1 : 0)) return true;
    return PostRunCommand(performRealtime ? RealTimeSimulationMessage : StartSimulationMessage);
}

bool Model::BruteForceSimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (IsRunUnderWay()) return RefuseRunCommand();
    if (HasExternalVariables()) {
        PostLogText("Model contains export or import variables. Brute force simulation not yet supported for "
                    "external simulations");
        CompleteAtOnce(callback, window, message);
        return true;
    }
    if (!AcceptRunCommand(lock, callback, window, message)) return true;
    bruteForce = 1;
    return PostRunCommand(StartSimulationMessage);
}

bool Model::AttemptRealtimeSimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (IsRunUnderWay()) return RefuseRunCommand();
    if (HasExternalVariables()) {
        CompleteAtOnce(callback, window, message);
        return true;
    }
    if (!AcceptRunCommand(lock, callback, window, message)) return true;
    return PostRunCommand(RealTimeSimulationMessage);
}

bool Model::ContinueSimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (IsRunUnderWay()) return RefuseRunCommand();
    multipleRunTimeMs = 0;
    const int state = runState;
    if (state == RunIdle || state == RunStopRequested || HasExternalVariables()) {
        lock.Unlock();
        return StartSimulation(callback, window, message);
    }
    // RunFinished: the finished run goes on.
    TakeCommand(callback, window, message);
    return PostRunCommand(ContinueSimulationMessage);
}

bool Model::StartMultipleRunSimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (IsRunUnderWay()) return RefuseRunCommand();
    if (HasExternalVariables()) {
        PostLogText("Model contains export or import variables. Multiple run not yet supported for external "
                    "simulations.");
        CompleteAtOnce(callback, window, message);
        return true;
    }
    if (!AcceptRunCommand(lock, callback, window, message, bruteForceAlways ? 1 : 0)) return true;
    return PostRunCommand(MultipleRunMessage);
}

bool Model::OneSimulationStep(platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) {
        PostLogText("Unable to lock the simulation thread");
        return false;
    }
    if (IsRunUnderWay()) return RefuseRunCommand();
    if (HasExternalVariables()) {
        PostLogText("Model contains export or import variables, use the master simulator to simulate this model");
        lock.Unlock();
        StoreCompletionTarget(nullptr, window, message);
        ReportCompletion(0);
        return true;
    }
    TakeCommand(nullptr, window, message);
    const int state = runState;
    if ((state == RunIdle || state == RunFinished) && explicitEnd) {
        multipleRunTimeMs = 0;
        runTimeMs = 0;
        if (!CheckPreInitialize()) {
            AddElapsedTime();
            runState = SimulatorCanContinue(boundSimulator.Get()) ? RunFinished : RunIdle;
            lock.Unlock();
            ReportCompletion(0);
            ClearReportedCompletionTarget();
            return true;
        }
    }
    return PostRunCommand(OneStepMessage);
}

bool Model::ReadDataFile(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (!AcceptRunCommand(lock, callback, window, message, -1, false)) return false;
    return PostRunCommand(ReadDataFileMessage);
}

bool Model::ReplaySimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock)) return false;
    if (!AcceptRunCommand(lock, callback, window, message, -1, false)) return false;
    return PostRunCommand(ReplayMessage);
}

void Model::StartMatlab()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return;
    PostCommand(StartMatlabMessage, 5);
}

int Model::StopSimulation()
{
    // A load holds the lock until it ends; it looks for this request as it
    // reads. One still waiting for the lock is asked too, and whatever holds
    // the lock meanwhile (a run) is stopped as usual.
    int loading = loadState.load();
    while ((loading == LoadWaiting || loading == Loading) &&
           !loadState.compare_exchange_weak(loading, LoadStopRequested)) {
    }
    if (loading == Loading || loading == LoadStopRequested) return 1;
    const bool stoppedWaitingLoad = loading == LoadWaiting;
    // A run's set-up and a long call (a linearisation), too, hold the lock
    // until they are done: they are asked through their marks, also when
    // they begin while this waits for the lock. Each mark is asked (a call
    // may make a run, whose set-up is marked as well). A call still waiting
    // for the lock is asked, and whatever holds the lock is stopped as usual.
    const auto askMarks = [this] {
        const bool setUp = StopSetUp();
        const CallStopAnswer call = StopCall();
        return std::pair(setUp || call == StoppedCall, call == StoppedWaitingCall);
    };
    auto [answered, stoppedWaitingCall] = askMarks();
    if (answered) return 1;
    platform::SingleLock lock(GlobalSimulationMutex());
    bool locked = false;
    {
        // The run loop hands the lock over between its calls; one that steps
        // on to an output point far ahead ends its call early meanwhile.
        const SimulatorStopWaiter waiter(boundSimulator.Get());
        for (int waited = 0; !locked && waited < kStopLockWaitMs; waited += kStopLockSliceMs) {
            locked = lock.Lock(kStopLockSliceMs);
            if (locked) break;
            const auto [now, waiting] = askMarks();
            if (now) return 1;
            stoppedWaitingCall |= waiting;
        }
    }
    if (!locked) {
        SimulatorRequestFinish(boundSimulator.Get());
        return 1;
    }
    multipleRun->StopOptimization();
    if (runState == RunRunning && HasExternalVariables()) {
        // The master drives the run one command at a time, so no step of it
        // would see the request: the run ends here, at the point it reached,
        // and the master hears of it at once.
        AddElapsedTime();
        runState = RunStopRequested;
        EndRun();
        lock.Unlock();
        NotifyModelExternalRunStopped(ModelTableIndexOf(this));
        return 1;
    }
    if (!multipleRunBusy && runState != RunRunning) {
        // A command taken whose run has not begun (still in the queue, an
        // endless run between two spans) or has not yet reported its end is
        // under way all the same: it is asked to end as soon as its handler
        // runs, and the answer says that something runs, so that a caller
        // that sees 0 may give the next command at once.
        if (runUnderWay.load()) {
            stopBeforeBegin = true;
            return 1;
        }
        // An end whose caller has not yet heard of it (its callback goes on
        // on another thread).
        if (EndsReported().ElsewhereFor(this)) return 1;
        return stoppedWaitingLoad || stoppedWaitingCall ? 1 : 0;
    }
    if (runState != RunStopRequested) AddElapsedTime();
    runState = RunStopRequested;
    return 1;
}

void Model::CalculateModelOnce()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) {
        PostLogError("Simulation Still running: Stop simulation first.");
        return;
    }
    lock.Unlock();
    auto state = std::make_shared<CalculateOnceState>();
    if (!PostCommand(CalculateOnceMessage, 100, state)) {
        PostLogError("Unable to do a model calculation");
        return;
    }
    // A model thread that is blocked (or gone) must not hang the caller.
    std::unique_lock<std::mutex> wait(state->mutex);
    if (!state->done.wait_for(wait, std::chrono::milliseconds(kCalculateOnceWaitMs),
                              [&] { return state->finished; }))
        PostLogError("Unable to do a model calculation");
}

void Model::CalculateDiscreteModelOnce(int system)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "CalculateDiscreteModelOnce")) return;
    SimulatorCalculateDiscreteOnce(boundSimulator.Get(), system);
}

void Model::ExplicitEndSimulation()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "ExplicitEndSimulation")) return;
    Simulator* s = boundSimulator.Get();
    if (runState == RunFinished && s) {
        s->TerminateSimulation();
        if (s->dllInstructions.GetSize() > 0) runState = RunIdle;
    }
    RefreshEditors(0);
}

void Model::InitializeModel()
{
    // The run-loop member expects the lock and an idle model.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "InitializeModel")) return;
    // The run is made and waits at its start, as a run stopped there: no
    // command is under way, and the next run command goes on from it, its
    // data file too (begun here with the start's row, as a run's).
    if (!dataFiles->OpenWriteStream()) {
        PostLogError("Could not open write stream");
        return;
    }
    if (!InitializeRun()) {
        dataFiles->CloseWriteStream();
        return;
    }
    if (runState == RunRunning) runState = RunStopRequested;
}

int Model::InitializeSimulator()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "ModelInitializeSimulator")) return 0;
    return boundSimulator.Call(0, [](Simulator& s) { return s.Initialize(); });
}

int Model::IsSimulatorInitialized()
{
    return boundSimulator.Call(0, [](Simulator& s) { return SimulatorIsInitialized(s); });
}

void Model::CopyStatesToInitials()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "CopyStatesToInitials")) return;
    boundSimulator.Call([](Simulator& s) { s.CondsToInitialValues(); });
    // The editors show the old initial values.
    CloseModelWindows();
}

void Model::CopyStatesToInitialsBetweenRuns()
{
    boundSimulator.Call([](Simulator& s) { s.CondsToInitialValues(); });
}

void Model::CacheInstructions()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "CacheInstructions")) return;
    boundSimulator.Call([](Simulator& s) { s.CacheInstructions(); });
}

void Model::RestoreInstructions()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "RestoreInstructions")) return;
    boundSimulator.Call([](Simulator& s) { s.RestoreInstructions(); });
}

int Model::GetInWarpMode()
{
    return boundSimulator.Call(0, [](Simulator& s) { return s.warp; });
}

void Model::SetWarpMode(int on)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "SetWarpMode")) return;
    // A switch: the experiment stores and reads it as 0 or 1.
    boundSimulator.Call([on](Simulator& s) { s.SetWarp(on != 0 ? 1 : 0); });
}

void Model::SetUpdateAfterNPoints(int n)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "SetUpdateAfterNPoints")) return;
    updateAfterNPoints = n;
}

bool Model::Shutdown(int timeoutMs)
{
    {
        platform::SingleLock lock(GlobalSimulationMutex());
        bool locked = false;
        {
            const SimulatorStopWaiter waiter(boundSimulator.Get());
            locked = lock.Lock(kStopLockWaitMs);
        }
        if (locked) {
            if (runState == RunRunning) {
                AddElapsedTime();
                runState = RunStopRequested;
            }
        } else {
            SimulatorRequestFinish(boundSimulator.Get());
        }
    }
    // The run loop sees the request at its next check and ends the run
    // under the lock; the quit is handled once the queue is empty.
    PostCommand(StopThreadMessage, 5);
    return Join(timeoutMs);
}

// ---- Run loop ----

namespace {

// The lists whose values the run loop checks after every step.
// The output points a run records when they are known beforehand: the
// start and every step of a fixed-step method, or every point of an output
// grid, with one to spare for the step past the last grid point; 0 when
// they are not known. Events add points: a run that records more grows.
int ExpectedOutputPoints(Simulator& s)
{
    double every = 0.0;
    if (s.outputAfterEach)
        every = s.outputAfterEachTime;
    else if (auto* m = dynamic_cast<ExplicitFixedStep*>(s.GetIntegrationMethod()))
        every = m->GetStepSize();
    else if (auto* m = dynamic_cast<ImplicitFixedStep*>(s.GetIntegrationMethod()))
        every = m->GetStepSize();
    const double steps = std::ceil((s.finishTime - s.startTime) / every);
    // Within what one run of samples can hold.
    if (!(every > 0.0) || !(steps >= 0.0) || steps > (1 << 26)) return 0;
    return static_cast<int>(steps) + 2;
}

constexpr Model::ListId kRunCheckedLists[] = {
    Model::PlainVariables, Model::States,     Model::Rates,           Model::DependentStates,
    Model::DependentRates, Model::AlgLoopIn,  Model::AlgLoopOut,      Model::ConstraintIn,
    Model::ConstraintOut,  Model::ImportVariables, Model::ExportVariables, Model::Constants};

}  // namespace

int Model::CheckPreInitialize()
{
    switch (runState.load()) {
    case RunIdle:
    case RunFinished:
        // The start that InitializeSimulatorTime made, which the run takes
        // as its own, was pre-initialised with it; doing it again would
        // undo that start (its first samples scheduled anew).
        if (boundSimulator.Call(false, [this](Simulator& s) { return keptStart.Stands(*this, s); })) return 1;
        if (!boundSimulator.Call(0, [](Simulator& s) { return s.PreInitialize(); })) {
            PostLogError("Initialization Failed");
            return 0;
        }
        return 1;
    case RunStopRequested: return 1;
    case RunRunning: PostLogError("Simulation already busy running, should not be possible"); return 0;
    default: PostLogError("Unknown simulation state"); return 0;
    }
}

int Model::BeginRun()
{
    setUpStopped = false;
    switch (runState.load()) {
    case RunRunning: PostLogError("Simulation already busy running, should not be possible"); return 0;
    case RunStopRequested:
        if (!dataFiles->ReopenWriteStream()) {
            PostLogError("Could not reopen write stream");
            return 0;
        }
        PostLogInfo("Continuing Simulation");
        runStartTick = platform::timeGetTime();
        runState = RunRunning;
        return 1;
    case RunIdle:
    case RunFinished: {
        // Marked while it goes on, so that a stop asked for ends it. The
        // mark goes in one step: a stop asked for later stops the run.
        if (!multipleRunBusy) setUpState = SettingUp;
        const int begun = BeginFreshRun();
        const bool asked = setUpState.exchange(NotSettingUp) == SetUpStopRequested;
        if (asked)
            if (Simulator* s = boundSimulator.Get()) --s->stopWaiters;
        if (asked && begun) {
            // The set-up was over when the stop came (its caller may have
            // seen the run running): the run stops at its start, as between
            // two steps, and may be continued.
            AddElapsedTime();
            runState = RunStopRequested;
            return 1;
        }
        setUpStopped = asked;
        return asked ? 0 : begun;
    }
    default: PostLogError("Unknown simulation state"); return 0;
    }
}

int Model::BeginFreshRun()
{
    if (!dataFiles->OpenWriteStream()) {
        PostLogError("Could not open write stream");
        return 0;
    }
    if (!InitializeRun()) {
        if (!SetUpStopAsked()) PostLogError("Initialization Failed");
        return 0;
    }
    if (!multipleRunBusy) {
        PostLogInfo("Starting Simulation");
        runStartTick = platform::timeGetTime();
    }
    runTimeMs = 0;
    runState = RunRunning;
    platform::Trace("set-up pass: the plots drawn for the run begun");
    if (refreshPlotsAtRunEdges) boundPlotManager.Call(0, [](PlotManager& m) { return m.Redraw(); });
    return 1;
}

Model::CallStopAnswer Model::StopCall()
{
    int state = callState.load();
    for (;;) {
        switch (state) {
        case CallWaiting:
            if (callState.compare_exchange_weak(state, CallWaitingStopRequested)) return StoppedWaitingCall;
            break;
        case CallWaitingStopRequested: return StoppedWaitingCall;
        case Calling:
            if (callState.compare_exchange_weak(state, CallStopRequested)) return StoppedCall;
            break;
        case CallStopRequested: return StoppedCall;
        default: return NoCallToStop;
        }
    }
}

namespace {
std::atomic<Model::CallPhaseWatcher> callPhaseWatcher{nullptr};
}  // namespace

void Model::WatchCallPhases(CallPhaseWatcher watcher) { callPhaseWatcher.store(watcher); }

Model::CallMark::CallMark(Model& m) : model(m)
{
    int none = NotCalling;
    owner = model.callState.compare_exchange_strong(none, CallWaiting);
}

Model::CallMark::~CallMark()
{
    if (owner) model.callState.store(NotCalling);
}

bool Model::CallMark::Begin()
{
    if (!owner) return true;
    int waiting = CallWaiting;
    if (model.callState.compare_exchange_strong(waiting, Calling)) return true;
    // Asked while it waited: the call is stopped, and stays so.
    model.callState.store(CallStopRequested);
    return false;
}

bool Model::CallMark::Stopped() const
{
    if (!owner) return false;
    const int state = model.callState.load(std::memory_order_relaxed);
    return state == CallStopRequested || state == CallWaitingStopRequested;
}

bool Model::CallMark::Look(const char* phase) const
{
    if (const CallPhaseWatcher watcher = callPhaseWatcher.load(std::memory_order_relaxed)) watcher(model, phase);
    return Stopped();
}

bool Model::StopSetUp()
{
    // The engine's long passes of the set-up (a table file read ahead to a
    // start far into it) see the stop as a waiter, counted until the set-up
    // ends (BeginRun).
    Simulator* s = boundSimulator.Get();
    if (s) ++s->stopWaiters;
    int state = SettingUp;
    if (setUpState.compare_exchange_strong(state, SetUpStopRequested)) return true;
    if (s) --s->stopWaiters;
    return state == SetUpStopRequested;
}

int Model::InitializeRun()
{
    if (runState == RunRunning || runState == RunStopRequested) return 1;
    outputPoints = 0;
    pointsSinceRedraw = 0;
    runTimeMs = 0;
    if (!multipleRunBusy) runStartTick = platform::timeGetTime();
    // The trace names each pass of the set-up as it begins.
    // A start that InitializeSimulatorTime made for this run, with nothing
    // run or changed since, is this run's start: initialising again would
    // run the model's start lists, counters and warnings a second time.
    const bool started = boundSimulator.Call(false, [this](Simulator& s) { return keptStart.Stands(*this, s); });
    keptStart.Forget();
    platform::Trace("set-up pass: the variables' values cleared");
    if (clearVarsAtStart && !started) ClearVariableValues();
    // A large model's set-up takes a while: a stop asked for meanwhile ends
    // it between its passes, before the new runs are made.
    if (SetUpStopAsked()) return 0;
    platform::Trace("set-up pass: the simulator initialised");
    if (!started && !boundSimulator.Call(0, [](Simulator& s) { return s.Initialize(); })) return 0;
    if (SetUpStopAsked()) return 0;
    platform::Trace("set-up pass: the recorded names bound");
    BindRecordedData();
    if (SetUpStopAsked()) return 0;
    platform::Trace("set-up pass: the new runs made and sized");
    if (newRunPerStart) {
        const int points = boundSimulator.Call(0, [](Simulator& s) { return ExpectedOutputPoints(s); });
        // A stop asked for while the new runs are made takes them back.
        const bool made = boundPlotManager.Call(true, [this, points](PlotManager& m) {
            return m.CreateNewRun(points, [this] { return SetUpStopAsked(); });
        });
        if (!made) return 0;
    }
    if (!RecordOutputPoint()) return 0;
    runState = RunRunning;
    breakPoints->ResetHitCounts();
    return 1;
}

int Model::SimulationStep()
{
    if (SimulatorOneStep(boundSimulator.Get())) {
        if (!RecordOutputPoint()) EndRecordingRun();
        return 1;
    }
    RecordFinishPoint();
    if (runState != RunFinished) AddElapsedTime();
    runState = RunFinished;
    EndRun();
    return 0;
}

int Model::SimulationStepForMultipleRun(int record, int accumulate)
{
    if (SimulatorOneStep(boundSimulator.Get())) {
        if (record && !RecordOutputPoint()) EndRecordingRun();
        if (accumulate) multipleRun->AccumulateCriterion();
        return 1;
    }
    if (record)
        RecordFinishPoint();
    else
        CheckFinishPoint();
    if (runState != RunFinished) AddElapsedTime();
    runState = RunFinished;
    EndRun();
    return 0;
}

int Model::RunOnceForMultipleRun(int record, int accumulate)
{
    lock_.Unlock();
    int end = RunEndFailed;
    if (lock_.Lock(kCommandLockWaitMs)) {
        StartProgressTimer();
        if (!BeginRun()) {
            AbandonRunStart();
            end = GetRunEnd();
        } else {
            // The checks of a single run (StepUntilStopped) after every step.
            NonFiniteScan cells = RunCheckedCells();
            for (;;) {
                if (!SimulationStepForMultipleRun(record, accumulate)) {
                    end = GetRunEnd();
                    break;
                }
                bool released = false;
                if (!lock_.YieldToWaiters(kCommandLockWaitMs, &released)) break;
                if (released) cells = RunCheckedCells();
                if (CheckBreakPoints(&cells)) {
                    AddElapsedTime();
                    runState = RunStopRequested;
                }
                if (runState == RunStopRequested) {
                    EndRun();
                    end = GetRunEnd();
                    break;
                }
            }
        }
        if (end == RunEndFinished) multipleRunTimeMs += static_cast<int>(runTimeMs);
    }
    // The series goes on holding the lock, however long that takes.
    if (!lock_.IsLocked()) lock_.Lock(platform::kInfinite);
    return end;
}

void Model::RecordFinishPoint()
{
    Simulator* s = boundSimulator.Get();
    // A point whose evaluation met a run error holds values of earlier
    // evaluations after the failing instruction: no row.
    if (!s || !s->everythingOk || s->evaluationFailed || runFailed || !(s->time > lastRecordedTime)) return;
    // A step taken back (a table look-up that gave up for a stop) left the
    // time at its start, but the model's values at the point given up.
    if (s->continuousSystem && s->continuousSystem->stepTakenBack) return;
    // The finish time (as the run loop judges it: summed steps may end a
    // hair short), or the point a stop ended the run at (a "stop" of the
    // model, a method that failed there): the last row is where the run ended.
    if (!(s->stopRequested || SimulatorFinishTimeReached(s)) || !RecordOutputPoint()) return;
    // The last row passes the check every row recorded after a step does.
    int found = 0;
    for (ListId id : kRunCheckedLists) found |= CheckForNan(lists[id]);
    if (found) runFailed = 1;
}

void Model::CheckFinishPoint()
{
    // The values a run ends with pass the check that recorded ones do.
    const Simulator* s = boundSimulator.Get();
    if (!s || !s->everythingOk || runFailed) return;
    int found = 0;
    for (ListId id : kRunCheckedLists) found |= CheckForNan(lists[id]);
    if (found) runFailed = 1;
}

void Model::EndRecordingRun()
{
    // Seen by the run loops as a stop request; the run is judged failed.
    if (runState != RunStopRequested) AddElapsedTime();
    runState = RunStopRequested;
}

bool Model::RecordOutputPoint()
{
    const double now = SimulatorCurrentTime(boundSimulator.Get());
    unitProxies->Refresh();
    ApplyPendingD3DPlotBounds();
    for (RunRecorder* recorder : recorders) {
        GuardedExport([recorder] { recorder->RecordPoint(); });
        // A point the recorded runs lack goes to no other recorder, so the
        // data file and any listener keep the same rows.
        if (recorder == &plotRecorder && plotRecorder.Refused()) {
            // The point refused is in no result: the run ends at the row before.
            // Made without taking memory, which has just run out.
            char time[platform::kRoundTripCharsSize];
            platform::RoundTripChars(lastRecordedTime, time);
            char text[200];
            std::snprintf(text, sizeof text,
                          "Out of memory for the recorded results %s%s%s: the run is stopped there (each recorded "
                          "variable takes 8 bytes per output point)",
                          outputPoints > 0 ? "at time " : "before its first row", outputPoints > 0 ? time : "",
                          outputPoints > 0 ? ", its last row" : "");
            PostLogError(text);
            runFailed = 1;
            return false;
        }
    }
    lastRecordedTime = now;
    ++outputPoints;
    ++pointsSinceRedraw;
    if (pointsSinceRedraw >= updateAfterNPoints && !bruteForce) DrawNewPoints();
    return true;
}

void Model::DrawNewPoints()
{
    boundPlotManager.Call(0, [this](PlotManager& m) { return m.DrawLastPoints(pointsSinceRedraw + 1); });
    pointsSinceRedraw = 0;
}

int Model::CheckForNan(const std::vector<Variable*>& list)
{
    int found = 0;
    for (Variable* v : list) {
        if (!v->HasNonFiniteValue()) continue;
        char text[1200];
        std::snprintf(text, sizeof text, "Variable \"%s\" has become infinite or NaN", v->GetName().c_str());
        PostLogError(text);
        found = 1;
    }
    return found;
}

int Model::CheckBreakPoints(const NonFiniteScan* cells)
{
    // Compiled lists give the interpreter's values bit for bit, so warp runs
    // are checked alike: the test costs one pass over the cells per output
    // step, whichever way the lists ran.
    int found = 0;
    if (SimulatorCurrentTime(boundSimulator.Get()) == SimulatorStartTime(boundSimulator.Get())) {
        found |= CheckForNan(lists[Parameters]);
        found |= CheckForNan(lists[InitialValues]);
    }
    // The run loop's pass over the cells finds nothing wrong much faster than
    // the lists do; they only name the variables.
    if (!cells || cells->Any())
        for (ListId id : kRunCheckedLists) found |= CheckForNan(lists[id]);
    if (found) {
        runFailed = 1;
        return 1;
    }
    return breakPoints->Check();
}

void Model::EndRun(int settled)
{
    JudgeRunEnd();
    for (RunRecorder* recorder : recorders) GuardedExport([recorder] { recorder->EndRun(); });
    if (pointsSinceRedraw > 0 && !bruteForce) DrawNewPoints();
    if (refreshPlotsAtRunEdges) RefreshPlots();
    const int state = runState;
    const char* ending = nullptr;
    switch (state) {
    case RunIdle: break;
    case RunRunning: PostLogInfo("Simulation is still busy, this should not be possible"); break;
    case RunStopRequested: ending = "interrupted"; break;
    case RunFinished:
        if (multipleRunBusy) return;
        ending = "stopped";
        break;
    default: PostLogError("Unknown state"); break;
    }
    if (ending) {
        PostLogInfo(platform::StringFormatC(
                        "Simulation %s after %g seconds\nmodel calculations: %d\nNumber of output points: %d", ending,
                        runTimeMs * 0.001,
                        boundSimulator.Call(0, [](Simulator& s) { return s.GetNumberOfStepsTaken(); }), outputPoints)
                        .c_str());
        MyCString info;
        boundSimulator.Call([&info](Simulator& s) { s.GetResultsDescription(info); });
        if (info.GetLength() > 0) PostLogInfo(info);
    }
    // Said before the end is reported: a caller may end the process then.
    if (state == RunFinished && finishLineDue && (!endless || bruteForce)) PostLogInfo("Finished Simulation\n");
    finishLineDue = false;
    if (!SimulatorCanContinue(boundSimulator.Get())) runState = RunIdle;
    if (!explicitEnd || runState == RunStopRequested) RefreshEditors(0);
    const int now = runState;
    // An endless run goes on with its next span, whose end is the one the
    // caller waits to hear of.
    const bool continues = endless && !bruteForce && now == RunFinished;
    // What the caller reads once it hears of the end is final.
    if (settled >= 0) runState = settled;
    if (!continues) GiveBackFinishTime();
    if (!continues) ReportCompletion(now == RunStopRequested ? 1 : 0);
    if (now == RunFinished && !continues) ClearReportedCompletionTarget();
    if (!multipleRunBusy) StopProgressTimer();
}

platform::ThreadMessageHandler Model::Guarded(std::function<void(platform::Message&)> handler)
{
    return [this, handler = std::move(handler)](platform::Message& m) {
        try {
            handler(m);
        } catch (const std::exception& e) {
            EndCommandAfterException(e);
        }
    };
}

void Model::EndCommandAfterException(const std::exception& e) noexcept
{
    const unsigned long reported = completionsReported.load();
    try {
        // Memory that ran out in a run most likely did so for its results
        // (the message saying so may be what could not be made).
        char text[600];
        if (dynamic_cast<const std::bad_alloc*>(&e) && runState != RunIdle && outputPoints > 0) {
            char time[platform::kRoundTripCharsSize];
            platform::RoundTripChars(lastRecordedTime, time);
            std::snprintf(text, sizeof text, "Out of memory at time %s, its last row: the run ends there as failed",
                          time);
        } else {
            std::snprintf(text, sizeof text, "The command ends as failed: %.400s",
                          dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what());
        }
        PostLogError(text);
    } catch (...) {
    }
    finishLineDue = false;
    if (runState != RunIdle) {
        runFailed = 1;
        runState = RunFinished;
        try {
            EndRun(RunIdle);
        } catch (...) {
        }
        runState = RunIdle;
        GiveBackFinishTime();
    }
    // However far the run's end came, its caller hears of it once (a series
    // whose single runs reported to nobody, too).
    const bool series = multipleRunBusy.exchange(0) != 0;
    bool targeted = false;
    {
        const std::lock_guard<std::mutex> guard(targetMutex);
        targeted = completionCallback || (notifyWindow && notifyMessage);
    }
    if ((series || completionsReported.load() == reported) && (runUnderWay.load() || targeted)) {
        try {
            ReportCompletion(1);  // needs no memory but a message posted to a window
        } catch (...) {
        }
    }
    // A command taken since (from the callback) keeps its target.
    ClearReportedCompletionTarget();
    for (int held = 0; held < 64 && lock_.IsLocked(); ++held) lock_.Unlock();
}

void Model::GiveBackFinishTime()
{
    if (std::isnan(finishTimeOwed)) return;
    // The completion callback may have cleared the simulator.
    if (Simulator* s = boundSimulator.Get()) s->finishTime = finishTimeOwed;
    finishTimeOwed = std::numeric_limits<double>::quiet_NaN();
}

void Model::AbandonRunStart()
{
    // A set-up stopped on request is an interrupted run, not a failed one.
    const bool stopped = setUpStopped;
    setUpStopped = false;
    if (!stopped) runFailed = 1;
    AddElapsedTime();
    runState = stopped ? RunStopRequested : RunFinished;
    EndRun(RunIdle);
}

NonFiniteScan Model::RunCheckedCells() const
{
    NonFiniteScan scan;
    for (ListId id : kRunCheckedLists) scan.AddVariables(lists[id]);
    return scan;
}

bool Model::StepUntilStopped()
{
    // Stopped at its start (a stop that came as its set-up ended).
    if (runState == RunStopRequested) return true;
    NonFiniteScan cells = RunCheckedCells();
    for (;;) {
        const int ok = SimulationStep();
        // Between steps a thread that waits takes the lock; the hand-over is
        // fair, so retaking it without limit cannot starve this loop for
        // good, and a run is never left "running" with nobody to end it.
        bool released = false;
        lock_.YieldToWaiters(platform::kInfinite, &released);
        // Whoever held the lock may have changed the variables.
        if (released) cells = RunCheckedCells();
        if (!ok) return false;
        // A run made within a marked call (a linear system's step response)
        // ends when the call is asked to stop.
        if (CheckBreakPoints(&cells) || (CallStopAsked() && runState == RunRunning)) {
            AddElapsedTime();
            runState = RunStopRequested;
        }
        if (runState == RunStopRequested) return true;
    }
}

namespace {

// At the end of an endless run's span: keeps the rows from the end of the
// span before on (the span just ended, whole) in every variable recorded at
// each point; false when there is no recorded time to tell the rows by.
// (Halving by count, as the plots' own operation does, drops the middle row
// of an odd count and with it, span after span, the first rows of the span
// kept.)
bool KeepLastSpan(const Simulator& s, PlotManager& m, const std::string& timeName)
{
    VariableDataList& list = m.GetVariableDataList();
    const VariableData* time = list.Find(timeName.c_str());
    const SampleArray* times = time ? time->GetRun(0) : nullptr;
    if (!times || times->GetSize() == 0) return false;
    const int n = times->GetSize();
    const double from = s.time - (s.finishTime - s.startTime);
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(s.time));
    int first = 0;
    while (first < n && (*times)[first] < from - tolerance) ++first;
    for (int i = 0; i < list.GetSize(); ++i) {
        VariableData* d = list.GetAt(i);
        const SampleArray* run = d ? d->GetRun(0) : nullptr;
        if (!run || run->GetSize() != n) continue;
        SampleArray kept;
        for (int k = first; k < n; ++k) kept.Add((*run)[k]);
        d->Load(d->GetName(), kept);
    }
    return true;
}

}  // namespace

void Model::FinishOrContinue()
{
    if (endless && !bruteForce) {
        const Simulator* s = boundSimulator.Get();
        PlotManager* m = boundPlotManager.Get();
        if (s && m && KeepLastSpan(*s, *m, timeName))
            GuardedExport([] { RefreshShownNumericalValuesCross(); });
        else
            ChangeRuns(&PlotManager::HalveCurrentRun);
        boundPlotManager.Call([](PlotManager& m) { m.AutoScale(); });
        boundPlotManager.Call(0, [](PlotManager& m) { return m.Redraw(); });
        // The next span carries the command on: its end is the one reported.
        continuationPosted = Post(ContinueSimulationMessage);
    }
}

void Model::OnStartSimulation()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    StartProgressTimer();
    if (!BeginRun()) {
        AbandonRunStart();
        lock_.Unlock();
        return;
    }
    finishLineDue = true;
    if (StepUntilStopped())
        EndRun();
    else
        FinishOrContinue();
    lock_.Unlock();
}

void Model::OnContinueSimulation()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    Simulator* s = boundSimulator.Get();
    if (!s) {
        lock_.Unlock();
        return;
    }
    StartProgressTimer();
    const double finish = s->finishTime;
    if (!endless) PostLogInfo("Continuing Simulation From Finished Point");
    if (!dataFiles->ReopenWriteStream()) {
        lock_.Unlock();
        return;
    }
    s->AddTimeToFinishTime(finish - s->startTime);
    // Given back as the span ends, before its caller hears of the end.
    finishTimeOwed = finish;
    if (s->time == s->startTime) runTimeMs = 0;
    runStartTick = platform::timeGetTime();
    runState = RunRunning;
    finishLineDue = !multipleRunBusy;
    if (StepUntilStopped()) {
        EndRun();
    } else if (!multipleRunBusy) {
        GiveBackFinishTime();
        FinishOrContinue();
    }
    GiveBackFinishTime();
    lock_.Unlock();
}

void Model::OnRealTimeSimulation()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    Simulator* s = boundSimulator.Get();
    const double* t = s ? &s->time : nullptr;
    StartProgressTimer();
    if (!t || !BeginRun()) {
        AbandonRunStart();
        lock_.Unlock();
        return;
    }
    const double start = SimulatorStartTime(s);
    finishLineDue = true;
    int ok = runState == RunStopRequested ? 1 : SimulationStep();
    lock_.Unlock();
    const std::uint32_t anchor = platform::timeGetTime();
    double lag = 0.0;
    while (ok) {
        lock_.Lock(platform::kInfinite);
        if (runState == RunStopRequested) {
            EndRun();
            lock_.Unlock();
            return;
        }
        // Paced on the time since the start, so a run starting late does not
        // first idle for its start time.
        const double ahead = (*t - start) * 1000.0 - static_cast<double>(platform::timeGetTime() - anchor) + lag;
        if (ahead <= 0.0) {
            if (!catchUpInRealtime) lag -= ahead;
            if (maximumLagTimeMs > 0 && lag > maximumLagTimeMs) {
                // Said before EndRun reports the end.
                PostLogError("Simulation could not keep up with real time including allowed lag time, simulation "
                             "has stopped.");
                finishLineDue = false;
                runState = RunFinished;
                EndRun();
                lock_.Unlock();
                return;
            }
        } else {
            const long n = static_cast<long>(ahead);
            if (n >= 2) {
                lock_.Unlock();
                platform::Sleep(static_cast<unsigned>(n - 1));
                lock_.Lock(platform::kInfinite);
                if (runState == RunStopRequested) {
                    EndRun();
                    lock_.Unlock();
                    return;
                }
            }
        }
        ok = SimulationStep();
        lock_.Unlock();
    }
}

void Model::OnOneStep()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    bool started = false;
    if (runState == RunIdle || runState == RunFinished) {
        if (!BeginRun()) {
            AbandonRunStart();
            lock_.Unlock();
            return;
        }
        started = true;
    }
    runState = RunRunning;
    bruteForce = 1;
    if (!started && !SimulationStep()) {
        bruteForce = 0;
        lock_.Unlock();
        return;
    }
    AddElapsedTime();
    CheckBreakPoints();
    runState = RunStopRequested;
    EndRun();
    bruteForce = 0;
    lock_.Unlock();
}

void Model::OnMultipleRun()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    const CompletionCallback callback = completionCallback;
    const platform::HWND window = notifyWindow;
    const unsigned message = notifyMessage;
    // The timer goes to the caller's window, before the target is cleared.
    StartProgressTimer();
    ClearCompletionTarget();
    multipleRunTimeMs = 0;
    refreshPlotsAtRunEdges = 0;
    const int writeFlag = dataFiles->GetWriteFlag();
    dataFiles->SetWriteFlag(0);
    multipleRunBusy = 1;
    PostLogInfo("Starting Multiple Run Simulation");
    SimulatorSetInMultipleRun(boundSimulator.Get(), 1);
    runStartTick = platform::timeGetTime();
    // The series' end is the model's: 1 only when every run finished.
    int seriesEnd = RunEndFailed;
    try {
        multipleRun->Run();
        seriesEnd = multipleRun->GetSeriesEnd();
    } catch (const char* text) {
        PostLogError(text);
        ChangeRuns(&PlotManager::ClearAllRuns);
    } catch (...) {
        PostLogError("Exception Raised: Unknown exception during multiple run simulation");
        ChangeRuns(&PlotManager::ClearAllRuns);
    }
    runEnd = seriesEnd;
    SimulatorSetInMultipleRun(boundSimulator.Get(), 0);
    PostLogInfo("Multiple Run Finished");
    multipleRunBusy = 0;
    runState = RunIdle;
    refreshPlotsAtRunEdges = 1;
    dataFiles->SetWriteFlag(writeFlag);
    RefreshPlots();
    StopProgressTimer();
    RefreshEditors(0);
    // The series' end, reported once (the command is over before the
    // caller hears of it).
    StoreCompletionTarget(callback, window, message);
    ReportCompletion(0);
    ClearReportedCompletionTarget();
    lock_.Unlock();
}

void Model::OnReadDataFile()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    if (runState == RunRunning || runState == RunStopRequested) {
        lock_.Unlock();
        return;
    }
    if (dataFiles->ReadInputDataFile()) RefreshPlots();
    lock_.Unlock();
    // The target answers this read only; a later command brings its own.
    ReportCompletion(0);
    ClearReportedCompletionTarget();
}

void Model::OnCalculateOnce(platform::Message& message)
{
    auto* state = std::any_cast<std::shared_ptr<CalculateOnceState>>(&message.payload);
    {
        // One evaluation is a simulation step like any other: the engine's
        // process-wide solver state allows one at a time.
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        SimulatorCalculateOnce(boundSimulator.Get());
    }
    if (state && *state) {
        std::lock_guard<std::mutex> guard((*state)->mutex);
        (*state)->finished = true;
        (*state)->done.notify_all();
    }
}

void Model::OnStartMatlab()
{
    if (!lock_.Lock(kCommandLockWaitMs)) return;
    Simulator* sim = boundSimulator.Get();
    if (!sim) {
        lock_.Unlock();
        PostLogError("Getting handle to the Simulator");
        return;
    }
    if (sim->CreateMatlabConnection())
        PostLogInfo("Started Matlab Connection");
    else
        PostLogError("Starting Matlab Connection");
    lock_.Unlock();
}

// ---- Remaining-time text ----

int Model::RoundToFive(int value)
{
    const int rest = value % 5;
    return rest > 2 ? value - rest + 5 : value - rest;
}

std::string Model::FormatRemainingTime(unsigned ms)
{
    const unsigned s = ms / 1000;
    int seconds = static_cast<int>(s % 60);
    int minutes = static_cast<int>((s / 60) % 60);
    const int hours = static_cast<int>(s / 3600);
    auto plural = [](int n) { return n == 1 ? "" : "s"; };
    char text[128];
    if (hours >= 1) {
        if (minutes > 0)
            std::snprintf(text, sizeof text, "%d Hour%s %d Minute%s", hours, plural(hours), minutes, plural(minutes));
        else
            std::snprintf(text, sizeof text, "%d Hour%s", hours, plural(hours));
    } else if (minutes == 0) {
        if (seconds > 20) seconds = RoundToFive(seconds);
        std::snprintf(text, sizeof text, "%d Second%s", seconds, plural(seconds));
    } else if (minutes > 30) {
        minutes = RoundToFive(minutes);
        std::snprintf(text, sizeof text, "%d Minute%s", minutes, plural(minutes));
    } else if (seconds > 0 && (seconds = RoundToFive(seconds), true)) {
        if (seconds >= 60) {
            seconds -= 60;
            ++minutes;
        }
        if (seconds > 0)
            std::snprintf(text, sizeof text, "%d Minute%s %d Second%s", minutes, plural(minutes), seconds,
                          plural(seconds));
        else if (minutes == 1)
            std::snprintf(text, sizeof text, "60 Seconds");
        else
            std::snprintf(text, sizeof text, "%d Minute%s", minutes, plural(minutes));
    } else if (minutes == 1) {
        std::snprintf(text, sizeof text, "60 Seconds");
    } else {
        std::snprintf(text, sizeof text, "%d Minute%s", minutes, plural(minutes));
    }
    return text;
}
