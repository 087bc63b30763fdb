#pragma once
// A model for the network plug-ins' tests, run through the engine as the
// main library runs one: instruction lists whose "dll" instructions call
// the plug-in by the name that its generated model texts use ("mlp.dll"),
// which the user-library loader maps to the plug-in file in its folder.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/methods/euler.h"
#include "kernel/simulator.h"
#include "platform/texttable.h"

namespace nettest {

// Two runs that take turns, one step each, until one of them has ended.
class Turns {
public:
    void Take(int who)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return turn_ == who || done_[1 - who]; });
    }
    void Give(int who) { Pass(who, false); }
    void Finish(int who) { Pass(who, true); }

private:
    void Pass(int who, bool done)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            turn_ = 1 - who;
            if (done) done_[who] = true;
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int turn_ = 0;
    bool done_[2] = {false, false};
};

class KernelRun {
public:
    using List = Instruction* (Simulator::*)(const char*, double*, double*, double*);

    explicit KernelRun(const char* library)
    {
        Simulator::SetErrorMessageFunction(RecordError);
        Errors().clear();
        library_ = Text(library);
        // One state, so that the method has something to integrate.
        simulator.AllocateStatesAndRates(1, 0, 0, 0);
        simulator.GetKorvexInitialStates()[0] = 0.0;
        simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), Cell(1.0), nullptr);
    }
    ~KernelRun()
    {
        Simulator::SetErrorMessageFunction(nullptr);
        for (double id : texts_) platform::ReleaseText(id);
    }
    KernelRun(const KernelRun&) = delete;
    KernelRun& operator=(const KernelRun&) = delete;

    // A cell of the model; its place never changes.
    double* Cell(double value = 0.0)
    {
        cells_.push_back(value);
        return &cells_.back();
    }
    double* Array(std::size_t n)
    {
        arrays_.emplace_back(n, 0.0);
        return arrays_.back().data();
    }
    // A string cell: the text's id in the text table.
    double* Text(const std::string& text)
    {
        texts_.push_back(platform::StoreText(text.c_str()));
        return Cell(texts_.back());
    }
    void Add(List list, const char* mnemonic, double* p, double* q = nullptr, double* r = nullptr)
    {
        ASSERT_NE((simulator.*list)(mnemonic, p, q, r), nullptr) << mnemonic;
    }
    // out = dll('<library>', 'function', in), as the model compiler emits it.
    void CallDll(List list, const char* function, double* in, int inputs, double* out, int outputs)
    {
        Add(list, "hlg", Cell(), in, Cell(inputs));
        Add(list, "flk", out, Cell(outputs), Cell());
        Add(list, "dll", Cell(), library_, Text(function));
    }
    // Runs from 0 to finish with Euler steps; false when the run failed.
    // With turns, the run takes its turn for its start and for each step, as
    // models running at once do under the simulation lock.
    bool Run(double finish, double step, Turns* turns = nullptr, int who = 0)
    {
        EulerMethod method(&simulator);
        method.SetStepSize(step);
        simulator.SetIntegrationMethod(&method);
        struct Done {
            Turns* turns;
            int who;
            ~Done()
            {
                if (turns) turns->Finish(who);
            }
        } done{turns, who};
        auto turn = [&](auto&& body) {
            if (!turns) return body();
            turns->Take(who);
            const auto result = body();
            turns->Give(who);
            return result;
        };
        if (turn([&] { return simulator.Initialize(0.0, finish); }) != 1) return false;
        while (turn([&] { return simulator.OneSimulationStep(); })) {
        }
        simulator.SetIntegrationMethod(nullptr);
        return simulator.everythingOk == 1 && Errors().empty();
    }
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }

    Simulator simulator;

private:
    static void RecordError(const char* text) { Errors().push_back(text ? text : ""); }
    std::deque<double> cells_;
    std::deque<std::vector<double>> arrays_;
    std::vector<double> texts_;
    double* library_ = nullptr;
};

}  // namespace nettest
