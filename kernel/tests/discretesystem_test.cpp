// Discrete systems: the table of systems, sampling times in closed form,
// the sample itself, and the continuous system's vector layout.

#include "enginemodel.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

// Tests discrete systems by driving them directly, without an integration method, and then the
// layout of the continuous state vectors. Most sampling tests use a counter whose rate is its
// state plus one: a sample hit makes the rate the new state and works out the next rate, so a
// changed state shows that a sample took place. PrepareRun has to come before the first SampleHit,
// with the initializing flag set around it. The remaining tests cover the table of systems, its
// error messages and its cache, and use the simulator's index-based calls.
class DiscreteSystems : public kerneltest::EngineTest {
protected:
    // A system whose single state counts its samples: new state = state + 1.
    DiscreteSystem* Counter(double sampleTime)
    {
        MyCString name("counter");
        int index = simulator.CreateDiscreteSystem(name, 0);
        // The vectors must exist before the instruction is added, because the instruction is given
        // pointers into them.
        simulator.AllocateDiscreteStatesAndRates(index, 1);
        simulator.AddDiscreteInstruction(index, "add", simulator.GetDiscreteRates(index),
                                         simulator.GetDiscreteStates(index), &one);
        simulator.SetDiscreteTimeInterval(index, sampleTime);
        return simulator.GetDiscreteSystems()->ElementAt(index);
    }

    // Prepares the run at the start and then hits the system at each of its
    // sample times; the times at which it sampled.
    std::vector<double> SampleTimes(DiscreteSystem* system, int samples)
    {
        simulator.initializing = 1;
        simulator.time = simulator.startTime;
        system->PrepareRun();
        simulator.initializing = 0;
        std::vector<double> times;
        // A missed sample requests a stop, which ends the loop early, so the result can hold fewer
        // times than samples asked for.
        for (int i = 0; i < samples && !simulator.stopRequested; ++i) {
            // The clock jumps straight to the time the system itself announced, so the recorded
            // times are the system's own schedule.
            simulator.time = system->nextSampleTime;
            double before = system->states[0];
            system->SampleHit();
            if (system->states[0] != before) times.push_back(simulator.time);
        }
        return times;
    }

    // A member and not a local of Counter, since the add instruction keeps reading it after
    // Counter has returned.
    double one = 1.0;
};

TEST_F(DiscreteSystems, SamplesComeAtTheirClosedFormTimes)
{
    const struct {
        double initialDelay;
        double fixedDelay;
        int globalTime;
        std::vector<double> expected;
    } cases[] = {
        {0.0, 0.0, 1, {0.5, 1.0, 1.5, 2.0}},
        {0.1, 0.0, 1, {0.6, 1.1, 1.6, 2.1}},
        {0.0, 0.05, 1, {0.55, 1.05, 1.55, 2.05}},
        // Without global time each sample follows the one before by T.
        {0.0, 0.0, 0, {0.5, 1.0, 1.5, 2.0}},
        {0.1, 0.0, 0, {0.6, 1.1, 1.6, 2.1}},
    };
    // With global time, sample k is expected at k * 0.5 plus both delays: an initial delay of 0.1
    // gives 0.6 for k = 1 and 2.1 for k = 4.
    for (const auto& c : cases) {
        simulator.ClearInstructions();
        DiscreteSystem* system = Counter(0.5);
        system->initialSampleTimeDelay = c.initialDelay;
        system->fixedSampleTimeDelay = c.fixedDelay;
        system->useGlobalTime = c.globalTime;
        std::vector<double> times = SampleTimes(system, 4);
        ASSERT_EQ(times.size(), c.expected.size());
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.expected[i], 1e-12) << i;
        // Each sample makes the new state of the sample before current.
        EXPECT_EQ(system->states[0], 4.0);
        // The rate is one sample ahead: the fourth hit made 4 the state and then computed 4 + 1
        // for the next one.
        EXPECT_EQ(system->rates[0], 5.0);
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
        // Frees slot 0, so that the Counter of the next case gets index 0 again and this call
        // keeps naming the right system.
        simulator.DeleteDiscreteSystem(0);
    }
}

TEST_F(DiscreteSystems, AHoldDelayLongerThanTheSampleTimeIsAMissedSample)
{
    DiscreteSystem* system = Counter(0.5);
    // With T = 0.5, a hold due 0.6 after its sample would come later than the next sample.
    system->holdTimeDelay = 0.6;
    SampleTimes(system, 1);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Missing sample in discrete system identified with counter"}}));
    EXPECT_EQ(simulator.stopRequested, 1);
}

TEST_F(DiscreteSystems, ATriggeredSystemSamplesOnlyAfterATrigger)
{
    MyCString name("triggered");
    // The second argument 1 makes the system a triggered one. Counter passes 0, so the same model
    // is built by hand here.
    int index = simulator.CreateDiscreteSystem(name, 1);
    simulator.AllocateDiscreteStatesAndRates(index, 1);
    simulator.AddDiscreteInstruction(index, "add", simulator.GetDiscreteRates(index), simulator.GetDiscreteStates(index),
                                     &one);
    DiscreteSystem* system = simulator.GetDiscreteSystems()->ElementAt(index);
    simulator.initializing = 1;
    system->PrepareRun();
    simulator.initializing = 0;
    system->SampleHit();
    EXPECT_EQ(system->states[0], 0.0);
    simulator.TriggerDiscreteSystem(index);
    system->SampleHit();
    EXPECT_EQ(system->states[0], 1.0);
    // One trigger serves one hit: without a new trigger this hit leaves the state at 1.
    system->SampleHit();
    EXPECT_EQ(system->states[0], 1.0);
}

TEST_F(DiscreteSystems, BadIndicesAreReportedAndChangeNothing)
{
    MyCString a("a"), b("b");
    simulator.CreateDiscreteSystem(a, 0);
    simulator.CreateDiscreteSystem(b, 0);
    simulator.DeleteDiscreteSystem(1);  // slot 1 is now empty
    // One index below the table, one naming the emptied slot and one past the end; all three must
    // behave alike.
    for (int bad : {-1, 1, 5}) {
        Outputs().clear();
        MyCString name;
        EXPECT_EQ(simulator.GetDiscreteStates(bad), nullptr);
        EXPECT_EQ(simulator.GetDiscreteRates(bad), nullptr);
        EXPECT_EQ(simulator.GetInitialDiscreteStates(bad), nullptr);
        EXPECT_EQ(simulator.GetRealNrDiscreteStates(bad), 0);
        EXPECT_EQ(simulator.GetDiscreteTimeInterval(bad), nullptr);
        simulator.SetDiscreteTimeInterval(bad, 2.0);
        EXPECT_EQ(simulator.GetNameFromDiscreteIndex(bad, name), 0);
        EXPECT_EQ(simulator.AddDiscreteInstruction(bad, "mov", nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(simulator.AllocateDiscreteStatesAndRates(bad, 3), 0);
        simulator.TriggerDiscreteSystem(bad);
        // This call returns 0 without a message: eleven calls are made, but ten texts are
        // expected.
        EXPECT_EQ(simulator.CalculateDiscreteModelOnce(bad), 0);
        std::vector<std::string> texts;
        for (const Output& o : Outputs()) {
            EXPECT_EQ(o.kind, 'e');
            texts.push_back(o.text);
        }
        // The texts are compared in call order. Some calls share a text, and the two about the
        // time interval differ only in upper and lower case, so reordering the calls above means
        // reordering this list.
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "Wrong discrete index given to retrieve Discrete Rates",
                             "Wrong discrete index given to retrieve Discrete Rates",
                             "Wrong discrete index given to retrieve Initial Discrete States",
                             "Wrong discrete index given to retrieve Initial Discrete States",
                             "Wrong discrete index given to Set Discrete Time Interval",
                             "Wrong discrete index given to set Discrete Time interval",
                             "Wrong discrete index given to retrieve Discrete Name Identifier",
                             "Wrong discrete index given when adding Discrete Instruction",
                             "Wrong discrete index given to allocate Discrete States and Rates",
                             "Wrong discrete index given to trigger Discrete System",
                         }))
            << "index " << bad;
    }
    // Still the default of 1, so none of the calls that passed 2.0 reached the valid system in
    // slot 0.
    EXPECT_EQ(*simulator.GetDiscreteTimeInterval(0), 1.0);
}

TEST_F(DiscreteSystems, SlotsAreReusedAndCachedSystemsAreFoundByName)
{
    MyCString a("a"), b("b"), c("c");
    EXPECT_EQ(simulator.CreateDiscreteSystem(a, 0), 0);
    EXPECT_EQ(simulator.CreateDiscreteSystem(a, 0), 1);  // names are not tested for duplicates
    // Of two systems with the same name, the one in the lower slot is found.
    EXPECT_EQ(simulator.GetDiscreteIndexFromName(a), 0);
    simulator.DeleteDiscreteSystem(0);
    EXPECT_EQ(simulator.CreateDiscreteSystem(b, 0), 0);

    simulator.SetDiscreteTimeInterval(0, 0.25);
    simulator.TransferDiscreteSystemsToCache();
    simulator.ClearInstructions();
    // Both slots are emptied while the cache keeps its systems, so the next creation of "b" can
    // only get 0.25 from there.
    simulator.DeleteDiscreteSystem(0);
    simulator.DeleteDiscreteSystem(1);
    EXPECT_EQ(simulator.CreateDiscreteSystem(b, 0), 0);
    EXPECT_EQ(*simulator.GetDiscreteTimeInterval(0), 0.25) << "the cached system kept its sample time";
    EXPECT_EQ(simulator.CreateDiscreteSystem(c, 0), 1);
    EXPECT_EQ(*simulator.GetDiscreteTimeInterval(1), 1.0);
    simulator.ClearDiscreteSystemsCache();  // deletes the unclaimed "a"
    EXPECT_EQ(simulator.GetDiscreteIndexFromName(a), -1);
}

TEST(ContinuousLayout, PackedVectorsAndModelOrder)
{
    Simulator s;
    s.AllocateStatesAndRates(2, 1, 1, 0);
    EXPECT_EQ(s.GetRealNrIndStates(), 2);
    EXPECT_EQ(s.GetKorvexIndepStates(), s.GetRealStates());
    EXPECT_EQ(s.GetKorvexDepRates(), s.GetRealRates() + 2);
    // Two independent states and one dependent state come first, which puts the algebraic loop
    // input at offset 2 + 1 = 3.
    EXPECT_EQ(s.GetKorvexAlgLoopIn(), s.GetRealStates() + 3);
    // The rates the model writes for its independent states are not at the start of the packed
    // vector; RatesFromSegments brings them over, as the next test shows.
    EXPECT_NE(s.GetKorvexIndepRates(), s.GetRealRates());
    EXPECT_NE(s.GetKorvexDepStates(), nullptr);
}

TEST(ContinuousLayout, AnSFunctionSegmentFollowsTheModelsStates)
{
    Simulator s;
    s.AllocateStatesAndRates(2, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 3.0;
    s.GetKorvexInitialStates()[1] = 4.0;
    ContinuousSystem* system = s.continuousSystem;
    EXPECT_EQ(system->AddStateSegment(3, 0, 0, 0), 1);
    // The added segment counts only once the vectors are allocated anew: 2 + 3 = 5 states, with
    // the segment's own starting at offset 2.
    system->AllocateStateVectors();
    EXPECT_EQ(s.GetRealNrIndStates(), 5);
    EXPECT_EQ(system->GetStateSegment(1)->states, s.GetRealIndepStates() + 2);
    // The model's initial values fill the model's part only (the vector of
    // initial values has the model's length).
    s.InitialCondsToStates();
    EXPECT_EQ(s.GetRealIndepStates()[0], 3.0);
    EXPECT_EQ(s.GetRealIndepStates()[1], 4.0);
    EXPECT_EQ(s.GetRealIndepStates()[2], 0.0);
    s.GetRealIndepStates()[0] = 7.0;
    // States go from the integrated vector out to the model's cells; rates take the opposite way
    // below. Each direction needs its own call, as writing one side does not by itself change the
    // other.
    system->StatesToSegments();
    EXPECT_EQ(s.GetKorvexIndepStates()[0], 7.0);
    s.GetKorvexIndepRates()[1] = 9.0;
    system->RatesFromSegments();
    EXPECT_EQ(s.GetRealIndepRates()[1], 9.0);
    // Overwrites the initial value 3 set above with the current state 7.
    s.CondsToInitialValues();
    EXPECT_EQ(s.GetKorvexInitialStates()[0], 7.0);
    system->FreeStateSegments();
    EXPECT_EQ(s.GetRealNrIndStates(), 2);
}

}  // namespace
