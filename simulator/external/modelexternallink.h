#pragma once
// A model's external link: the client and the model operations it drives.
// One link per model handle at most; every command runs on the front end's
// thread and takes the global simulation lock around each piece of model
// work. The model is looked up by its handle at each use, so a link that
// outlives its model does nothing and closes.

#include <memory>

#include "platform/simulationlock.h"
#include "simulator/external/externalclient.h"
#include "simulator/external/rununtil.h"

class Model;

class ModelExternalLink : public ExternalModelPort, public ExternalRunSteps {
public:
    ModelExternalLink(int handle, Model* model);
    ~ModelExternalLink() override;

    CModelExternalClient& Client() { return client; }
    // The model, or null when its handle no longer names it.
    Model* GetModel() const;

    // ExternalModelPort
    std::vector<std::string> InputNames() override;
    std::vector<std::string> OutputNames() override;
    std::vector<double> OutputValues() override;
    bool SetInputs(const std::vector<double>& values) override;
    int WaitForSimulationIdle() override;
    ExternalRunResult RunUntilTime(double& time) override;
    int RunState() override;
    double TimeReached() override;
    void StopRun() override;
    void Log(const std::string& text) override;

    // ExternalRunSteps
    bool Lock(int timeoutMs) override;
    void Unlock() override;
    void SetRunState(int state) override;
    int BeginRun() override;
    // A run the user stopped goes on from where it stopped; 1 when it does.
    int ContinueRun();
    int Step() override;
    int CheckBreakPoints() override;
    void EndRun() override;
    double Time() override;
    int FinishReached() override;

private:
    std::vector<std::string> Names(int list);
    // Writes the master's last inputs into the model; true when a value changed.
    bool ApplyInputs(Model* m);
    std::vector<double> lastInputs;
    double timeReached = 0.0;
    int handle;
    Model* model;
    platform::SingleLock lock;
    CModelExternalClient client{*this};
};

// The model operations of the link, by model handle.
int MakeModelExternalConnection(int model);
// As the model goes (ClearModel), its run or not.
void DisconnectModelExternalConnection(int model);
// The export's: refused while the model runs (simulator/model/runuse.h).
void DisconnectIdleModelExternalConnection(int model);
// 0 when a connected link exists or the lock cannot be had; else a dead
// link is dropped and a new connection is made.
int EnsureModelExternalConnection(int model);
// Hands a run start to the master: 1 when the link takes it (the caller
// keeps its completion for the run's end), 0 when the caller is to report
// completion at once (no link, or a link just made).
int NotifyModelExternalRunStarted(int model);
// Tells the master that the user stopped the run (which has ended).
void NotifyModelExternalRunStopped(int model);
// The link of a model, or null.
ModelExternalLink* ExternalLinkOfModel(int model);
// Waits up to timeoutMs for data on every link and runs what came.
void PumpExternalLinks(int timeoutMs);
