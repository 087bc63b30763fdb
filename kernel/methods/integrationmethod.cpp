/*
 * Holds what the integration methods share: the link to the problem, the reading and writing of
 * settings in the experiment text, and the ways to advance by a chosen length. A fixed-step method
 * does that with one Step under a temporarily replaced step size; a variable-step method lets the
 * problem run its own steps up to a finish time moved for the moment. FixedStepClock keeps equal
 * steps free of accumulated rounding, and its StepTowards must be followed by Advance with the
 * same length to end on the finish time.
 */
#include "kernel/methods/integrationmethod.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kernel/engineoutput.h"
#include "kernel/methods/detachedproblem.h"
#include "kernel/methods/experimentfields.h"
#include "kernel/scopedvalue.h"
#include "platform/cnumbers.h"

namespace {

// The first word of a line as "%s" reads it, at most 255 characters.
std::string FirstWord(const char* line)
{
    char word[256] = "";
    // A null or blank line gives an empty string, which matches none of the keys, so callers need
    // no check of their own.
    if (!line || std::sscanf(line, "%255s", word) != 1) return std::string();
    return word;
}

// The words after the first one, scanned in the "C" locale.
bool ScanDouble(const char* line, double& value)
{
    // Steps over the key, so that "#Iabserr 1e-6" is parsed from the blank behind the key. The
    // line must not be null here; callers get this far only after its first word has matched.
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    char* end = nullptr;
    double v = platform::ParseDoubleC(p, &end);
    // No number behind the key: value stays as it was.
    if (end == p) return false;
    value = v;
    return true;
}

bool ScanIntAndDouble(const char* line, int& flag, double& value)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    char* end = nullptr;
    long f = platform::ParseLongC(p, &end);
    if (end == p) return false;
    // The flag is stored before the second number is known to be there, so on a false result it
    // may already have changed. Callers pass locals and copy them only on true.
    flag = static_cast<int>(f);
    p = end;
    double v = platform::ParseDoubleC(p, &end);
    if (end == p) return false;
    value = v;
    return true;
}

// "#Iabserr" and "#Irelerr" of the old experiment format.
bool ReadToleranceLine(const std::string& key, const char* line, double& absolute, double& relative)
{
    // True means that the key belongs here, not that a number was read; with an unreadable number
    // the setting keeps its value.
    double value = 0.0;
    if (key == "#Iabserr") {
        if (ScanDouble(line, value)) absolute = value;
        return true;
    }
    if (key == "#Irelerr") {
        if (ScanDouble(line, value)) relative = value;
        return true;
    }
    return false;
}

// "#Tstinit" and "#Tstmax" of the old experiment format: a use flag and a step size.
bool ReadStepLimitLine(const std::string& key, const char* line, int& useInitial, double& initial, int& useMaximum,
                       double& maximum)
{
    // Flag and size are taken over together or not at all, through these locals.
    double value = 0.0;
    int flag = 0;
    if (key == "#Tstinit") {
        if (ScanIntAndDouble(line, flag, value)) {
            useInitial = flag;
            initial = value;
        }
        return true;
    }
    if (key == "#Tstmax") {
        if (ScanIntAndDouble(line, flag, value)) {
            useMaximum = flag;
            maximum = value;
        }
        return true;
    }
    return false;
}

void WriteStepLimits(std::ostream& out, int useInitial, double initial, int useMaximum, double maximum)
{
    out << '\t' << useInitial << '\t' << initial << '\t' << useMaximum << '\t' << maximum;
}

void ReadStepLimits(ExperimentFields& fields, int& useInitial, double& initial, int& useMaximum, double& maximum)
{
    // The same order as in WriteStepLimits; the two must change together.
    fields.Flag("initial step flag", useInitial);
    fields.Number("initial step size", initial);
    fields.Flag("maximum step flag", useMaximum);
    fields.Number("maximum step size", maximum);
}

// One step of exactly h for a fixed-step method; its own step size is put back after.
void TakeFixedStep(IntegrationMethod& method, double& stepSize, double h)
{
    IntegrationProblem& problem = method.Problem();
    {
        // The size is replaced before ReInitialize and Step, since Step takes its length from that
        // member. The inner block ends before the output is evaluated, so the method's own size is
        // back by then, also when the model throws.
        kernel::ScopedValue<double> step(stepSize, h);
        method.ReInitialize(0, 1);
        problem.SetMajorStep(1);
        method.Step();
    }
    problem.EvaluateOutput();
}

// The problem's finish time moved for one scope and put back on every path.
class ScopedFinishTime {
public:
    // The old finish time is saved before the body moves it, and the destructor restores it even
    // when a step throws.
    ScopedFinishTime(IntegrationProblem& problem, double t) : problem(problem), saved(problem.FinishTime())
    {
        problem.SetFinishTime(t);
    }
    ~ScopedFinishTime() { problem.SetFinishTime(saved); }
    // A copy would put the finish time back a second time, perhaps over a later change.
    ScopedFinishTime(const ScopedFinishTime&) = delete;
    ScopedFinishTime& operator=(const ScopedFinishTime&) = delete;

private:
    IntegrationProblem& problem;
    double saved;
};

// Runs the problem's own steps with the finish time moved to t + h.
void RunStepsForDesiredTime(IntegrationMethod& method, double h)
{
    IntegrationProblem& problem = method.Problem();
    ScopedFinishTime finish(problem, problem.Time() + h);
    // StepWithoutStates reads this flag and then covers the whole distance in one step, not in its
    // usual small ones.
    kernel::ScopedValue<int> inside(method.insideDesiredStep, 1);
    method.ReInitialize(0, 1);
    problem.SetMajorStep(1);
    // The body is empty because TakeRunStep does the work; the loop ends when it answers 0.
    while (problem.TakeRunStep()) {
    }
}

}  // namespace

// ---- FixedStepClock ----

double FixedStepClock::Advance(double now, double h)
{
    // Holds only for the very step that StepTowards announced, with the same start and length. The
    // stored finish time is returned because now + (finish - now) can miss it by a rounding.
    if (landing && now == landFrom && h == landStep) {
        landing = false;
        // The shortened or stretched step is not part of the regular grid, so the next one starts
        // a new grid.
        count = -1;
        last = landAt;
        return landAt;
    }
    landing = false;
    // A new grid starts when there is none, when the time was moved from outside, or when the step
    // length changed.
    if (count < 0 || now != last || h != step) {
        origin = now;
        step = h;
        count = 0;
    }
    ++count;
    // Multiplying rounds once, where adding step by step piles up errors: ten steps of 0.1 from 0
    // give 10 * 0.1 = 1, while ten additions end just below 1.
    last = origin + static_cast<double>(count) * h;
    return last;
}

double FixedStepClock::StepTowards(double now, double h, double finish)
{
    // Drops an announcement whose step was never taken.
    landing = false;
    // The same test as in Advance, so that next is the time Advance would return; count + 1 stands
    // for the increment it makes first. Nothing of the grid is changed here.
    const bool continues = count >= 0 && now == last && h == step;
    const double next = continues ? origin + static_cast<double>(count + 1) * h : now + h;
    // The same share of a step that the run loop takes as no step to take:
    // a step ending that close before the finish time would leave the run
    // short of it, one ending that close after it would pass it.
    if (!(finish > now) || next == finish || finish - next > 1e-6 * h) return h;
    // With h = 0.3 from 0 to a finish time of 1, three steps reach 0.9 and the fourth would end at
    // 1.2, so a step of about 0.1 is announced instead. With h = 0.1, a step ending 5e-8 before
    // the finish time is stretched to reach it, as that gap is below 1e-6 * 0.1.
    landing = true;
    landFrom = now;
    landStep = finish - now;
    landAt = finish;
    return landStep;
}

// ---- IntegrationMethod ----

IntegrationMethod::IntegrationMethod(Simulator* simulator) : simulator(simulator), problem(&DetachedProblem()) {}

// Null detaches the method again. The constructor also starts from the detached problem, so the
// pointer is never null. The method does not own the problem and never deletes it.
void IntegrationMethod::SetProblem(IntegrationProblem* other) { problem = other ? other : &DetachedProblem(); }

IntegrationMethod::~IntegrationMethod() = default;

MyCString& IntegrationMethod::GetNameInExperiment() { return experimentName; }

int IntegrationMethod::WriteExperimentData(std::ostream&) { return 1; }

int IntegrationMethod::ReadExperimentData(std::istream&) { return 1; }

void IntegrationMethod::WriteExperimentStrings(MyCArray<MyCString*>&) {}

double IntegrationMethod::GetMinimumVersion() { return 3.0; }

int IntegrationMethod::CanHandleAlgebraicRelations() { return 0; }

int IntegrationMethod::ReInitializeOnTimeEvent() { return 1; }

void* IntegrationMethod::operator new(std::size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // asked for.
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}

// Must stay paired with operator new above, as memory from malloc may only go back through free. A
// null pointer is allowed.
void IntegrationMethod::operator delete(void* memory) { std::free(memory); }

void IntegrationMethod::ClearExperimentStrings(MyCArray<MyCString*>& strings)
{
    strings.DeleteAll();
}

void IntegrationMethod::AppendString(MyCArray<MyCString*>& strings, const char* format, double value)
{
    // The format must contain exactly one conversion for a double, such as %lg, since nothing
    // checks it against the argument.
    std::string text = platform::StringFormatC(format, value);
    strings.Add(new MyCString(text.c_str()));
}

void IntegrationMethod::AppendString(MyCArray<MyCString*>& strings, const char* text)
{
    strings.Add(new MyCString(text));
}

// ---- ExplicitMethod ----

ExplicitMethod::ExplicitMethod(Simulator* simulator) : IntegrationMethod(simulator) {}

int ExplicitMethod::Initialize()
{
    IntegrationProblem& problem = Problem();
    // An explicit step computes new states from known rates only and has no solver for algebraic
    // unknowns, so even one of them rules the method out.
    if (problem.AlgebraicCount() > 0) {
        kernel::ErrorOutput("The model is implicit, simulation with an explicit integration method is not possible");
        return 0;
    }
    // Written as a negated comparison so that a NaN in either time is refused too, along with
    // equal times.
    if (!(problem.FinishTime() > problem.StartTime())) {
        kernel::ErrorOutput("Integration method error: finish time must be after start time.");
        return 0;
    }
    return 1;
}

int ExplicitMethod::ReInitialize(int major, int evaluate)
{
    // With evaluate 0 this does nothing; the call then serves only a derived class that has
    // something of its own to restart.
    if (evaluate) Problem().EvaluateAll(major);
    return 1;
}

// ---- ImplicitMethod ----

ImplicitMethod::ImplicitMethod(Simulator* simulator) : IntegrationMethod(simulator) {}

// Accepts any problem, algebraic unknowns included; a derived method that has demands must check
// them in its own Initialize.
int ImplicitMethod::Initialize() { return 1; }

int ImplicitMethod::ReInitialize(int, int) { return 1; }

int ImplicitMethod::ReadOldVersionString(const char* line)
{
    std::string key = FirstWord(line);
    // 1 tells the caller that the line was recognised, even when its number could not be read.
    if (ReadToleranceLine(key, line, absoluteTolerance, relativeTolerance)) return 1;
    double value = 0.0;
    if (key == "#Ialpabserr") {
        // The old format has a single number for both algebraic tolerances: "#Ialpabserr 1e-5"
        // sets the absolute and the relative one to 1e-5.
        if (ScanDouble(line, value)) algAbsoluteTolerance = algRelativeTolerance = value;
        return 1;
    }
    return 0;
}

void ImplicitMethod::WriteToleranceValues(std::ostream& out)
{
    out << '\t' << absoluteTolerance << '\t' << relativeTolerance << '\t' << algAbsoluteTolerance << '\t'
        << algRelativeTolerance;
}

void ImplicitMethod::ReadToleranceValues(ExperimentFields& fields)
{
    // The order of WriteToleranceValues. The values are only queued, so the members keep their old
    // settings until the caller commits.
    fields.Number("absolute tolerance", absoluteTolerance);
    fields.Number("relative tolerance", relativeTolerance);
    fields.Number("algebraic absolute tolerance", algAbsoluteTolerance);
    fields.Number("algebraic relative tolerance", algRelativeTolerance);
}

void ImplicitMethod::AppendToleranceStrings(MyCArray<MyCString*>& strings)
{
    AppendString(strings, "Absolute Tolerance:\t%lg", absoluteTolerance);
    AppendString(strings, "Relative Tolerance:\t%lg", relativeTolerance);
    AppendString(strings, "Algebraic Loop Absolute Tolerance:\t%lg", algAbsoluteTolerance);
    AppendString(strings, "Algebraic Loop Relative Tolerance:\t%lg", algRelativeTolerance);
}

int ImplicitMethod::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteToleranceValues(out);
    out << '\n';
    return 1;
}

int ImplicitMethod::ReadExperimentData(std::istream& in)
{
    // The name line that WriteExperimentData puts first is not read here; the stream must already
    // stand behind it. The name serves only for messages.
    ExperimentFields fields(in, experimentName);
    ReadToleranceValues(fields);
    return fields.Commit();
}

void ImplicitMethod::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    AppendString(strings, experimentName);
    AppendToleranceStrings(strings);
}

void ImplicitMethod::RememberState() {}

void ImplicitMethod::SetBackRememberedState() {}

// ---- ExplicitFixedStep ----

ExplicitFixedStep::ExplicitFixedStep(Simulator* simulator) : ExplicitMethod(simulator) {}

int ExplicitFixedStep::SetStepSize(double h)
{
    // Refuses zero, negative values and NaN, and keeps the old size.
    if (!(h > 0.0)) return 0;
    stepSize = h;
    return 1;
}

int ExplicitFixedStep::ReadOldVersionString(const char* line)
{
    if (FirstWord(line) != "#Tstep") return 0;
    double value = 0.0;
    if (ScanDouble(line, value)) stepSize = value;
    return 1;
}

void ExplicitFixedStep::TakeDesiredStep(double h) { TakeFixedStep(*this, stepSize, h); }

int ExplicitFixedStep::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n' << '\t' << stepSize << '\n';
    return 1;
}

int ExplicitFixedStep::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    fields.Number("step size", stepSize);
    return fields.Commit();
}

void ExplicitFixedStep::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    AppendString(strings, experimentName);
    AppendString(strings, "Step Size:\t%lg", stepSize);
}

// Nothing needs keeping for the time grid: when the time is set back, FixedStepClock finds that it
// differs from its last one and starts a new grid.
void ExplicitFixedStep::RememberState() {}

void ExplicitFixedStep::SetBackRememberedState() {}

double ExplicitFixedStep::GetLastStepSize() { return stepSize; }

// ---- ExplicitVariableStep ----

ExplicitVariableStep::ExplicitVariableStep(Simulator* simulator) : ExplicitMethod(simulator) {}

int ExplicitVariableStep::ReadOldVersionString(const char* line)
{
    std::string key = FirstWord(line);
    if (ReadToleranceLine(key, line, absoluteTolerance, relativeTolerance)) return 1;
    return ReadStepLimitLine(key, line, useInitialStep, initialStepSize, useMaximumStep, maximumStepSize) ? 1 : 0;
}

void ExplicitVariableStep::TakeDesiredStep(double h)
{
    RunStepsForDesiredTime(*this, h);
    // The finish time is back in place by now. With evaluate 0 the shared ReInitialize does
    // nothing, but a derived method's override can restart from the time just reached without
    // another evaluation.
    ReInitialize(1, 0);
}

int ExplicitVariableStep::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteStepLimits(out, useInitialStep, initialStepSize, useMaximumStep, maximumStepSize);
    out << '\t' << absoluteTolerance << '\t' << relativeTolerance << '\n';
    return 1;
}

void ExplicitVariableStep::ReadVariableStepFields(ExperimentFields& fields)
{
    // Step limits come before the tolerances here, while ImplicitVariableStep has them the other
    // way round, so the two blocks cannot be read by each other's code.
    ReadStepLimits(fields, useInitialStep, initialStepSize, useMaximumStep, maximumStepSize);
    fields.Number("absolute tolerance", absoluteTolerance);
    fields.Number("relative tolerance", relativeTolerance);
}

int ExplicitVariableStep::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    // Reading is kept apart from Commit, so that a derived method can queue further fields on the
    // same reader and have all of them stored or none.
    ReadVariableStepFields(fields);
    return fields.Commit();
}

void ExplicitVariableStep::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    AppendString(strings, experimentName);
    // Only limits in use are listed for the user, whereas WriteExperimentData writes both with
    // their flags, so an unused size is not lost.
    if (useInitialStep) AppendString(strings, "Initial Step Size:\t%lg", initialStepSize);
    if (useMaximumStep) AppendString(strings, "Maximum Step Size:\t%lg", maximumStepSize);
    AppendString(strings, "Absolute Tolerance:\t%lg", absoluteTolerance);
    AppendString(strings, "Relative Tolerance:\t%lg", relativeTolerance);
}

void ExplicitVariableStep::StepWithoutStates()
{
    // Without states there is no error to control, so the length is simply chosen: for a run from
    // 0 to 10 without a maximum step it is 10 * 0.001 = 0.01, and a maximum step of 0.5 makes it
    // 0.5.
    IntegrationProblem& problem = Problem();
    const double t0 = problem.Time();
    const double finish = problem.FinishTime();
    // A maximum step that is not positive is not used, so that the run ends.
    double step = useMaximumStep && maximumStepSize > 0.0 ? maximumStepSize : (finish - problem.StartTime()) * 0.001;
    // Towards a chosen time (the finish time moved there) in one step.
    if (insideDesiredStep || !(step > 0.0)) step = finish - t0;
    // May shorten or slightly stretch the step to end on the finish time; Advance then needs this
    // h, not step.
    const double h = statelessClock.StepTowards(t0, step, finish);
    double t = statelessClock.Advance(t0, h);
    // The rounding of the last step is no reason to end beside the finish time.
    if (t > finish || finish - t <= 1e-6 * h) t = finish;
    // The time must be set first, because the model is evaluated at the problem's current time.
    problem.SetTime(t);
    problem.Evaluate(1);
    // The distance really covered, which differs from the chosen step when the end was adjusted.
    lastStepSize = t - t0;
}

// Holds a single value: remembering again overwrites the earlier one.
void ExplicitVariableStep::RememberState() { savedLastStepSize = lastStepSize; }

void ExplicitVariableStep::SetBackRememberedState() { lastStepSize = savedLastStepSize; }

double ExplicitVariableStep::GetLastStepSize() { return lastStepSize; }

// ---- ImplicitFixedStep ----

ImplicitFixedStep::ImplicitFixedStep(Simulator* simulator) : ImplicitMethod(simulator) {}

void ImplicitFixedStep::TakeDesiredStep(double h) { TakeFixedStep(*this, stepSize, h); }

int ImplicitFixedStep::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteToleranceValues(out);
    out << '\t' << stepSize << '\n';
    return 1;
}

int ImplicitFixedStep::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    // Tolerances first, then the step size, as WriteExperimentData writes them; the tab between
    // them is as good as a line break to the reader.
    ReadToleranceValues(fields);
    fields.Number("step size", stepSize);
    return fields.Commit();
}

void ImplicitFixedStep::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    AppendString(strings, experimentName);
    AppendToleranceStrings(strings);
    AppendString(strings, "Step Size:\t%lg", stepSize);
}

double ImplicitFixedStep::GetLastStepSize() { return stepSize; }

// ---- ImplicitVariableStep ----

ImplicitVariableStep::ImplicitVariableStep(Simulator* simulator) : ImplicitMethod(simulator) {}

int ImplicitVariableStep::ReadOldVersionString(const char* line)
{
    std::string key = FirstWord(line);
    // The step-limit keys are tried first and other lines go on to the base class, so the result
    // is 0 only when neither knows the key.
    if (ReadStepLimitLine(key, line, useInitialStep, initialStepSize, useMaximumStep, maximumStepSize)) return 1;
    return ImplicitMethod::ReadOldVersionString(line);
}

void ImplicitVariableStep::RunToDesiredTime(double h) { RunStepsForDesiredTime(*this, h); }

// Unlike in ExplicitVariableStep, no ReInitialize follows the run. A derived method that needs one
// can override this and call RunToDesiredTime itself.
void ImplicitVariableStep::TakeDesiredStep(double h) { RunToDesiredTime(h); }

int ImplicitVariableStep::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteToleranceValues(out);
    WriteStepLimits(out, useInitialStep, initialStepSize, useMaximumStep, maximumStepSize);
    out << '\n';
    return 1;
}

void ImplicitVariableStep::ReadVariableStepFields(ExperimentFields& fields)
{
    // Must match WriteExperimentData, which writes the tolerances before the step limits.
    ReadToleranceValues(fields);
    ReadStepLimits(fields, useInitialStep, initialStepSize, useMaximumStep, maximumStepSize);
}

int ImplicitVariableStep::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    ReadVariableStepFields(fields);
    return fields.Commit();
}

void ImplicitVariableStep::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    AppendString(strings, experimentName);
    AppendToleranceStrings(strings);
    if (useInitialStep) AppendString(strings, "Initial Step Size:\t%lg", initialStepSize);
    if (useMaximumStep) AppendString(strings, "Maximum Step Size:\t%lg", maximumStepSize);
}

// Covers only the step length. A method with solver work arrays, such as BDFMethod, overrides both
// calls to keep those as well.
void ImplicitVariableStep::RememberState() { savedLastStepSize = lastStepSize; }

void ImplicitVariableStep::SetBackRememberedState() { lastStepSize = savedLastStepSize; }

// Apart from SetBackRememberedState nothing in this class assigns the value; a derived method's
// Step has to record it.
double ImplicitVariableStep::GetLastStepSize() { return lastStepSize; }
