#pragma once
// The model of a fuzz target that reads files beside it: a folder of its own
// holding the model file (removed at exit, memoryfolder.h), a simulator and
// the model loaded from that file, made on the first input and kept (not
// destroyed at exit) for the clearing at exit, which clears what the library
// made, so that the leak check at the end of a run sees whether clearing
// frees everything.

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kernel/fuzz/memoryfolder.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"

namespace fuzz {

struct ModelEngine {
    std::string folder;
    int sim = -1;
    int plots = -1;  // -1: none
    int model = -1;
};

struct ModelEngineSetup {
    const char* folder;     // the folder's name (MakeFuzzFolder)
    const char* modelText;  // written to fuzz.l in the folder
    bool plots = false;     // a plot manager for the model
    void (*prepareSimulator)(int sim) = nullptr;  // its methods, before the model is made
};

inline ModelEngine*& TheModelEngine()
{
    static ModelEngine* engine = nullptr;
    return engine;
}

inline void ReleaseModelEngine()
{
    ModelEngine& e = *TheModelEngine();
    ClearModel(e.model);
    if (e.plots >= 0) ClearPlotManager(e.plots);
    ClearSimulator(e.sim);
}

// The engine, made by the first call as `setup` says; aborts where it
// cannot be made.
inline ModelEngine& MakeModelEngine(const ModelEngineSetup& setup)
{
    ModelEngine*& engine = TheModelEngine();
    if (engine) return *engine;
    auto* e = new ModelEngine;
    e->folder = MakeFuzzFolder(setup.folder);
    e->sim = CreateSimulator();
    if (setup.prepareSimulator) setup.prepareSimulator(e->sim);
    if (setup.plots) e->plots = CreatePlotManager();
    e->model = CreateModelWithSimulator("fuzz", e->sim);
    if (setup.plots) SetSimulatorAndPlotManager(e->model, e->sim, e->plots);
    const std::string model = e->folder + "/fuzz.l";
    std::ofstream(model, std::ios::binary) << setup.modelText;
    if (!LoadModel(e->model, model.c_str())) std::abort();
    engine = e;
    std::atexit(ReleaseModelEngine);
    return *e;
}

}  // namespace fuzz
