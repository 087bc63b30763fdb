// runseries through its exported interface only, as a host loads it: the
// ten functions, the object's life, and the optimiser on test problems
// against scipy's L-BFGS-B (end points and evaluation counts stored once in
// lbfgsb_fixtures.txt).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/testhosts.h"

namespace {

// Loads the library once through dlopen and drives it through function pointers fetched by name.
// The host's side is a set of statics: the optimiser moves the parameter cells, calls the callback
// to evaluate them and reads the criterion from a result cell. A run needs Initialize, then
// parameters, callback and criterion cell, then Start, whose end point is left in the cells. The
// library's object and the statics outlive a single test, so tests set what they depend on and
// terminate the object at their end.
struct Library {
    // RTLD_NOW resolves the library's undefined functions here, so a missing dependency shows as a
    // null handle and not as a crash in a later call.
    Library() { handle = dlopen(RUNSERIES_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
    ~Library()
    {
        if (handle) dlclose(handle);
    }
    // The caller supplies the pointer type and the cast cannot check it, so it must match the
    // exported signature exactly. A name that is not exported gives null.
    template <class F>
    F Get(const char* name)
    {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    void* handle;
};

// The static is built at the first call and closed at program exit, so pointers handed out by Get
// stay valid through the tests.
Library& Lib()
{
    static Library library;
    return library;
}

// The host side: parameter cells, the criterion cell and the callback.
struct Host {
    // Static because the callback type int (*)() carries no context argument through which an
    // instance could be reached.
    static inline std::function<double(const double*)> criterion;
    static inline double cells[3];
    static inline double result;
    static inline int runs;
    // Zero lets each run succeed; otherwise the run with this number and the later ones fail.
    static inline int failAt;
    static int Run()
    {
        // Counted before the failure check, so a refused run counts too, and result keeps the
        // value of the last good run.
        ++runs;
        if (failAt && runs >= failAt) return 0;
        result = criterion(cells);
        return 1;
    }
};

// Each Api looks the functions up again through its member initialisers; the first one built loads
// the library if no test has done so yet.
struct Api {
    int (*Initialize)() = Lib().Get<int (*)()>("Initialize");
    int (*Terminate)() = Lib().Get<int (*)()>("Terminate");
    void (*SetCallback)(int (*)()) = Lib().Get<void (*)(int (*)())>("SetDoSimulationRunCallback");
    void (*ClearSettings)() = Lib().Get<void (*)()>("ClearSettings");
    void (*AddParameter)(const char*, double*, double, double) =
        Lib().Get<void (*)(const char*, double*, double, double)>("AddParameter");
    void (*SetCriterion)(const char*, double*) = Lib().Get<void (*)(const char*, double*)>("SetCriteriumVariable");
    void (*Start)() = Lib().Get<void (*)()>("StartMultipleRun");
    int (*Read)(const char*) = Lib().Get<int (*)(const char*)>("ReadExperimentData");
    const char* (*Write)() = Lib().Get<const char* (*)()>("WriteExperimentData");
    void (*Setup)() = Lib().Get<void (*)()>("ShowSetupDialog");
};

TEST(Runseries, ExportsTheTenFunctionsAndNothingOfItsClasses)
{
    ASSERT_NE(Lib().handle, nullptr) << dlerror();
    for (const char* name : {"Initialize", "Terminate", "SetDoSimulationRunCallback", "ClearSettings", "AddParameter",
                             "SetCriteriumVariable", "StartMultipleRun", "ReadExperimentData", "WriteExperimentData",
                             "ShowSetupDialog"})
        EXPECT_NE(dlsym(Lib().handle, name), nullptr) << name;
    // Mangled names hold the class, method and parameter types, so these strings must follow the
    // declarations for the check to keep its meaning.
    EXPECT_EQ(dlsym(Lib().handle, "_ZN20QuasiNewtonOptimizer16StartMultipleRunEv"), nullptr);
    EXPECT_EQ(dlsym(Lib().handle, "_ZN19COptimizationMethod8OptimizeERSt6vectorIdSaIdEERdS2_RKS1_dd"), nullptr);
}

TEST(Runseries, WithoutObjectNothingHappens)
{
    Api api;
    // Drops an object an earlier test may have left, so the checks below hold in whatever order
    // the tests run.
    api.Terminate();
    EXPECT_EQ(api.Write(), nullptr);
    EXPECT_EQ(api.Read("x"), 0);
    Host::runs = 0;
    api.SetCallback(&Host::Run);
    api.Start();
    EXPECT_EQ(Host::runs, 0);
    // Terminate reports success even when there is no object to end.
    EXPECT_EQ(api.Terminate(), 1);
}

TEST(Runseries, SettingsBelongToTheObject)
{
    Api api;
    EXPECT_EQ(api.Initialize(), 1);
    EXPECT_EQ(api.Read("anything"), 1);
    EXPECT_EQ(api.Write(), nullptr);
    Host::cells[0] = 1;
    api.AddParameter("p", &Host::cells[0], 0, 2);
    api.AddParameter("p", &Host::cells[0], 0, 2);
    // A second Initialize drops the first object and its settings: no
    // parameters, so the optimiser only evaluates the start.
    EXPECT_EQ(api.Initialize(), 1);
    Host::criterion = [](const double*) { return 1.0; };
    Host::runs = 0;
    Host::failAt = 0;
    // Run writes Host::result and not this cell; that is enough here because only the number of
    // runs is checked.
    double criterion = 0;
    api.SetCallback(&Host::Run);
    api.SetCriterion("y", &criterion);
    api.Start();
    // One surviving parameter would add gradient runs: the constant criterion with one parameter
    // further down takes five.
    EXPECT_EQ(Host::runs, 1);
    api.Terminate();
}

struct Fixture {
    int nfev;
    double f;
    std::vector<double> x;
};

// An unreadable file gives an empty map, and the at() in the test then throws for the missing
// name.
std::map<std::string, Fixture> Fixtures()
{
    std::map<std::string, Fixture> out;
    std::ifstream in(LBFGSB_FIXTURES);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name;
        Fixture f;
        s >> name >> f.nfev >> f.f;
        // The number of coordinates is not stored: values are read until the line ends, so "name
        // 40 0.5 1 2" gives nfev 40, f 0.5 and x {1, 2}.
        double v;
        while (s >> v) f.x.push_back(v);
        out[name] = f;
    }
    return out;
}

struct Problem {
    const char* name;
    std::function<double(const double*)> f;
    // One entry per parameter in each vector, and no more than the three that Host::cells can
    // hold.
    std::vector<double> start, lo, hi;
    double tolerance;  // distance of the end point, in parameter units
};

// The two quadratics have their free minimum outside the box. For the corner, (1, 1) is cut off by
// [2, 4] x [-1, 0], which leaves (2, 0) with value 2; for the face, 5 is cut off at 3 with value
// 4. Their ends lie on bounds, hence the tight tolerances.
const Problem kProblems[] = {
    {"rosenbrock",
     [](const double* v) { return 100 * std::pow(v[1] - v[0] * v[0], 2) + std::pow(1 - v[0], 2); },
     {-1.2, 1},
     {-2, -2},
     {2, 2},
     1e-3},
    {"quadratic_corner",
     [](const double* v) { return std::pow(v[0] - 1, 2) + std::pow(v[1] - 1, 2); },
     {3, -0.5},
     {2, -1},
     {4, 0},
     1e-9},
    {"quadratic_face", [](const double* v) { return std::pow(v[0] - 5, 2); }, {1}, {0}, {3}, 1e-9},
    {"beale",
     [](const double* v) {
         // The three terms vanish together at (3, 0.5), for example 1.5 - 3 + 1.5 = 0.
         const double x = v[0], y = v[1];
         return std::pow(1.5 - x + x * y, 2) + std::pow(2.25 - x + x * y * y, 2) +
                std::pow(2.625 - x + x * y * y * y, 2);
     },
     {1, 1},
     {-4.5, -4.5},
     {4.5, 4.5},
     1e-3},
    {"bowl",
     [](const double* v) { return std::pow(v[0] - 1, 2) + 10 * std::pow(v[1] + 2, 2); },
     {0, 0},
     {-5, -5},
     {5, 5},
     1e-6},
};

class Optimiser : public ::testing::TestWithParam<int> {};

TEST_P(Optimiser, ReachesTheOptimumOfScipysLbfgsb)
{
    const Problem& p = kProblems[GetParam()];
    const Fixture reference = Fixtures().at(p.name);
    Api api;
    ASSERT_EQ(api.Initialize(), 1);
    api.ClearSettings();
    for (std::size_t i = 0; i < p.start.size(); ++i) {
        // The cell's value at the call is the starting point, and the same cell receives the end
        // point.
        Host::cells[i] = p.start[i];
        api.AddParameter("p", &Host::cells[i], p.lo[i], p.hi[i]);
    }
    Host::criterion = p.f;
    Host::runs = 0;
    Host::failAt = 0;
    api.SetCallback(&Host::Run);
    api.SetCriterion("y", &Host::result);
    api.Start();
    for (std::size_t i = 0; i < p.start.size(); ++i) EXPECT_NEAR(Host::cells[i], reference.x[i], p.tolerance) << i;
    // Evaluated afresh at the end point, since Host::result belongs to whichever run came last.
    EXPECT_NEAR(p.f(Host::cells), reference.f, 1e-5);
    // The runs stay within a small multiple of what L-BFGS-B needs.
    EXPECT_LE(Host::runs, 4 * reference.nfev + 40);
    RecordProperty("runs", Host::runs);
    RecordProperty("lbfgsb_runs", reference.nfev);
    api.Terminate();
}

// The range is half open, 0 to 4, and indexes kProblems, so a further problem needs a higher end
// here.
INSTANTIATE_TEST_SUITE_P(Problems, Optimiser, ::testing::Range(0, 5),
                         [](const auto& info) { return std::string(kProblems[info.param].name); });

TEST(Runseries, FailedHostRunEndsTheMinimisationAtTheBestPoint)
{
    Api api;
    ASSERT_EQ(api.Initialize(), 1);
    Host::cells[0] = 1;
    api.AddParameter("p", &Host::cells[0], 0, 10);
    Host::criterion = [](const double* v) { return std::pow(v[0] - 4, 2); };
    Host::runs = 0;
    // The first iteration ends (at the parabola's minimum, 4) before the
    // second gradient fails.
    Host::failAt = 19;
    Host::result = 0;
    api.SetCallback(&Host::Run);
    api.SetCriterion("y", &Host::result);
    api.Start();
    // Exactly 19 shows that nothing is run again after the refusal.
    EXPECT_EQ(Host::runs, 19);
    EXPECT_NEAR(Host::cells[0], 4.0, 1e-9);
    // The static would otherwise make runs fail in later tests.
    Host::failAt = 0;
    api.Terminate();
}

// Gradient changes of a criterion this small vanish beside the identity's
// rounding: the first update leaves a singular matrix, which the inverse
// reports through the plug-in's matrix error output.
TEST(Runseries, SingularQuasiNewtonMatrixIsReported)
{
    platform::RecordingMessageHost boxes;
    Api api;
    ASSERT_EQ(api.Initialize(), 1);
    Host::cells[0] = 1;
    api.AddParameter("p", &Host::cells[0], 0, 10);
    // At the start the value is 9e-30, while a double near 1 resolves only about 2e-16.
    Host::criterion = [](const double* v) { return 1e-30 * std::pow(v[0] - 4, 2); };
    Host::runs = 0;
    Host::failAt = 0;
    api.SetCallback(&Host::Run);
    api.SetCriterion("y", &Host::result);
    api.Start();
    const auto messages = boxes.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, "zero determinant in determining inverse matrix");
    EXPECT_EQ(messages[0].caption, "Simulator Message");
    // The first iteration's progress is kept.
    EXPECT_LT(std::fabs(Host::cells[0] - 4), 3);
    api.Terminate();
}

TEST(Runseries, ConstantCriterionEndsAtTheStart)
{
    Api api;
    ASSERT_EQ(api.Initialize(), 1);
    Host::cells[0] = 3;
    api.AddParameter("p", &Host::cells[0], 0, 10);
    Host::criterion = [](const double*) { return 2.0; };
    Host::runs = 0;
    api.SetCallback(&Host::Run);
    api.SetCriterion("y", &Host::result);
    api.Start();
    // The start, the gradient's two runs and the two points around the end
    // that check it.
    EXPECT_EQ(Host::runs, 5);
    // The runs around the start must leave no trace in the cell.
    EXPECT_DOUBLE_EQ(Host::cells[0], 3);
    api.Terminate();
}

}  // namespace
