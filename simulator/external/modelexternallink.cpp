#include "simulator/external/modelexternallink.h"

#include <poll.h>

#include <map>

#include "platform/messagebox.h"
#include "platform/simulationlock.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/dialoghost.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/external/clientsetupdialog.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/model.h"
#include "simulator/model/runuse.h"
#include "simulator/model/tables.h"

namespace {

// Front end's thread only.
std::map<int, std::unique_ptr<ModelExternalLink>>& Links()
{
    static std::map<int, std::unique_ptr<ModelExternalLink>> links;
    return links;
}

bool Connected(int model)
{
    ModelExternalLink* link = ExternalLinkOfModel(model);
    return link && link->Client().IsConnected();
}

}  // namespace

ModelExternalLink::ModelExternalLink(int handle, Model* model)
    : handle(handle), model(model), lock(GlobalSimulationMutex())
{
}

ModelExternalLink::~ModelExternalLink() { client.Close(); }

Model* ModelExternalLink::GetModel() const { return ModelTable.Get(handle) == model ? model : nullptr; }

std::vector<std::string> ModelExternalLink::Names(int list)
{
    std::vector<std::string> names;
    if (Model* m = GetModel())
        for (Variable* v : m->GetList(Model::ListId(list))) names.push_back(v->GetName());
    return names;
}

std::vector<std::string> ModelExternalLink::InputNames() { return Names(Model::ImportVariables); }
std::vector<std::string> ModelExternalLink::OutputNames() { return Names(Model::ExportVariables); }

std::vector<double> ModelExternalLink::OutputValues()
{
    std::vector<double> values;
    Model* m = GetModel();
    if (!m) return values;
    for (Variable* v : m->GetList(Model::ExportVariables))
        values.push_back(v->GetStorage() ? v->GetStorage()[0] * v->GetFactor() : 0.0);
    return values;
}

bool ModelExternalLink::SetInputs(const std::vector<double>& values)
{
    Model* m = GetModel();
    platform::SingleLock hold(GlobalSimulationMutex());
    if (!m || !hold.Lock(kCommandLockWaitMs)) return false;
    lastInputs = values;
    // A run under way carries the rates of the point it reached over to its
    // next step; with new inputs they no longer hold, and that step begins
    // afresh with them.
    if (ApplyInputs(m) && m->GetRunState() == RunRunning) SimulatorInputsChanged(m->GetBoundSimulator());
    return true;
}

bool ModelExternalLink::ApplyInputs(Model* m)
{
    const auto& inputs = m->GetList(Model::ImportVariables);
    const std::vector<double>& values = lastInputs;
    bool changed = false;
    for (std::size_t i = 0; i < inputs.size() && i < values.size(); ++i) {
        const double factor = inputs[i]->GetFactor();
        double* cell = inputs[i]->GetStorage();
        if (!cell || factor == 0.0) continue;
        const double value = values[i] / factor;
        changed = changed || cell[0] != value;
        cell[0] = value;
    }
    return changed;
}

int ModelExternalLink::WaitForSimulationIdle()
{
    platform::SingleLock hold(GlobalSimulationMutex());
    return hold.Lock(kCommandLockWaitMs) ? 1 : 0;
}

ExternalRunResult ModelExternalLink::RunUntilTime(double& time)
{
    if (!GetModel()) return ExternalRunBusy;
    return RunExternalUntilTime(*this, time, kCommandLockWaitMs);
}

double ModelExternalLink::TimeReached()
{
    // Read under the lock; while another holds it (a busy reply), the time
    // read last stands.
    platform::SingleLock hold(GlobalSimulationMutex());
    if (GetModel() && hold.Lock(0)) timeReached = Time();
    return timeReached;
}

int ModelExternalLink::RunState()
{
    Model* m = GetModel();
    return m ? int(m->GetRunState()) : 0;
}

void ModelExternalLink::StopRun()
{
    Model* m = GetModel();
    platform::SingleLock hold(GlobalSimulationMutex());
    if (!m || !hold.Lock(kCommandLockWaitMs)) return;
    m->runState = RunFinished;
    m->EndRun();
}

void ModelExternalLink::Log(const std::string& text) { PostLogInfo(text.c_str()); }

bool ModelExternalLink::Lock(int timeoutMs) { return GetModel() && lock.Lock(timeoutMs); }
void ModelExternalLink::Unlock() { lock.Unlock(); }
void ModelExternalLink::SetRunState(int state) { model->runState = state; }
// A new run clears the variables: the master's inputs are set again, and
// the model is evaluated once with them so that the first step sees them.
int ModelExternalLink::BeginRun()
{
    if (!model->BeginRun()) return 0;
    ApplyInputs(model);
    SimulatorCalculateOnce(model->GetBoundSimulator());
    return 1;
}
int ModelExternalLink::ContinueRun() { return model->BeginRun(); }
int ModelExternalLink::Step() { return model->SimulationStep(); }
int ModelExternalLink::CheckBreakPoints() { return model->CheckBreakPoints(); }
void ModelExternalLink::EndRun() { model->EndRun(); }
double ModelExternalLink::Time() { return SimulatorCurrentTime(model->GetBoundSimulator()); }
int ModelExternalLink::FinishReached() { return SimulatorFinishTimeReached(model->GetBoundSimulator()); }

ModelExternalLink* ExternalLinkOfModel(int model)
{
    auto found = Links().find(model);
    return found == Links().end() ? nullptr : found->second.get();
}

int MakeModelExternalConnection(int model)
{
    Model* m = ModelTable.Get(model);
    if (!m) return 0;
    platform::SingleLock hold(GlobalSimulationMutex());
    // The link replaced here may be the one a run the master drives uses.
    if (!LockModelUnused(hold, m, "MakeExternalConnection")) return 0;
    if (Connected(model)) {
        PostLogText("Connection already established");
        return 0;
    }
    Links().erase(model);
    CClientSetupDlg setup;
    setup.name = m->GetName();
    if (setup.DoModal() != ui::IDOK) {
        LogCancelledDialog("MakeExternalConnection", "Client Setup");
        return 0;
    }
    auto link = std::make_unique<ModelExternalLink>(model, m);
    // The lock is free while the user answers the try-again question.
    hold.Unlock();
    if (!link->Client().Connect(setup.name, setup.server, setup.channel)) {
        PostLogText("Cannot connect to master application");
        return 0;
    }
    Links()[model] = std::move(link);
    return 1;
}

void DisconnectModelExternalConnection(int model) { Links().erase(model); }

void DisconnectIdleModelExternalConnection(int model)
{
    // A run the master drives goes through its link.
    platform::SingleLock hold(GlobalSimulationMutex());
    if (LockModelUnused(hold, ModelTable.Get(model), "DisconnectExternalConnection")) Links().erase(model);
}

int EnsureModelExternalConnection(int model)
{
    platform::SingleLock hold(GlobalSimulationMutex());
    if (!hold.Lock(kCommandLockWaitMs) || Connected(model)) return 0;
    Links().erase(model);
    hold.Unlock();
    return MakeModelExternalConnection(model);
}

int NotifyModelExternalRunStarted(int model)
{
    if (EnsureModelExternalConnection(model)) return 0;
    ModelExternalLink* link = ExternalLinkOfModel(model);
    Model* m = link ? link->GetModel() : nullptr;
    platform::SingleLock hold(GlobalSimulationMutex());
    if (!m || !hold.Lock(kCommandLockWaitMs)) return 0;
    // A stopped run goes on from where it stopped, as a continued run does
    // (its data file opened again).
    if (m->GetRunState() == RunStopRequested && !link->ContinueRun()) return 0;
    link->Client().SendCode(ExternalRunStarted);
    return 1;
}

void NotifyModelExternalRunStopped(int model)
{
    ModelExternalLink* link = ExternalLinkOfModel(model);
    if (link && link->GetModel()) link->Client().SendCode(ExternalRunStopped);
}

void PumpExternalLinks(int timeoutMs)
{
    // One budget for the wait and the commands of all links.
    const int budget = timeoutMs > 0 ? timeoutMs : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget);
    std::vector<pollfd> fds;
    std::vector<int> models;
    bool pending = false;
    // A link whose replies wait for its peer waits for room to write them;
    // its commands wait until they have gone.
    for (auto& [model, link] : Links())
        if (link->Client().IsConnected()) {
            const bool waiting = link->Client().WaitingReplyBytes() > 0;
            fds.push_back({link->Client().Socket(), short(waiting ? POLLOUT : POLLIN), 0});
            models.push_back(model);
            pending = pending || (!waiting && link->Client().HasPendingCommands());
        }
    if (fds.empty()) return;
    const int ready = ::poll(fds.data(), fds.size(), pending ? 0 : budget);
    if (ready < 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (ModelExternalLink* link = ExternalLinkOfModel(models[i])) {
            if (link->Client().WaitingReplyBytes() > 0) {
                link->Client().FlushReplies();
                if (link->Client().WaitingReplyBytes() > 0 || !link->Client().IsConnected()) continue;
            }
            if (!fds[i].revents && !link->Client().HasPendingCommands()) continue;
            if (!link->GetModel())
                link->Client().Close();
            else
                link->Client().ReceiveAll(deadline);
        }
}
