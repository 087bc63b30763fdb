// The driver's passes over the recorded names in the run's set-up, each
// asked to stop: a pass looks at least every kNamesPerStopLook names, so
// that no more than that many are handled after a stop is asked, and ends
// at the look that says stop, looking no more. Counted, not timed, so that
// a busy machine cannot hide a pass that stopped looking.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "simulator/plots/plotmanager.h"
#include "tools/korvex/recordednames.h"

namespace {

// Five looks of the description's variables and a few names more; a
// parameter and an initial value among them are not recorded.
constexpr std::size_t kDeclared = 5 * kNamesPerStopLook + 7;

ModelDescription LargeModel()
{
    ModelDescription d;
    for (std::size_t i = 0; i < kDeclared; ++i) {
        const char kind = i == 3 ? 'P' : i == kNamesPerStopLook + 1 ? 'I' : 'V';
        DeclaredVariable v;
        v.name = "v" + std::to_string(i);
        v.kind = kind;
        d.variables.push_back(v);
    }
    return d;
}

// One pass, given the stop check; `handled` tells how many names it has
// handled so far where its results show it (-1 where they do not); true
// when it ended whole.
struct Pass {
    const char* name;
    std::size_t names;  // the names it passes over
    int loops;          // its passes over them
    std::function<bool(const std::function<bool()>&)> run;
    std::function<long()> handled;
};

TEST(RecordedNamesStopTest, EveryPassLooksEveryFewThousandNamesAndEndsAtTheLookThatSaysStop)
{
    const ModelDescription model = LargeModel();
    std::vector<std::string> recorded;
    ASSERT_TRUE(RecordedNames(model, recorded, nullptr));
    ASSERT_EQ(recorded.size(), kDeclared - 2);
    std::vector<std::string> names;
    std::vector<VariableData*> columns;
    const int plots = CreatePlotManager();
    ASSERT_GE(plots, 0);
    const Pass passes[] = {
        {"the recorded names picked", kDeclared, 1,
         [&](const std::function<bool()>& stop) { return RecordedNames(model, names, stop); },
         [&] { return static_cast<long>(names.size()); }},
        {"the check that each is its own", kDeclared, 2,
         [&](const std::function<bool()>& stop) {
             return RecordedNamesAreTheirOwn(model, recorded, stop) == NameCheck::Own;
         },
         [] { return -1L; }},
        {"the data handed to the plot manager", recorded.size(), 1,
         [&](const std::function<bool()>& stop) {
             columns.clear();
             return AcquireRecordedData(plots, recorded, columns, stop);
         },
         [&] { return static_cast<long>(columns.size()); }},
    };
    for (const Pass& p : passes) {
        // Never told to stop: the names handled between two looks.
        long looks = 0;
        long lastHandled = 0;
        long mostBetween = 0;
        ASSERT_TRUE(p.run([&] {
            ++looks;
            const long now = p.handled();
            if (now >= 0) {
                mostBetween = std::max(mostBetween, now - lastHandled);
                lastHandled = now;
            }
            return false;
        })) << p.name;
        const long leastLooks = p.loops * static_cast<long>((p.names + kNamesPerStopLook - 1) / kNamesPerStopLook);
        EXPECT_GE(looks, leastLooks) << p.name;
        EXPECT_LE(mostBetween, static_cast<long>(kNamesPerStopLook)) << p.name;
        if (p.handled() >= 0) {
            EXPECT_LE(p.handled() - lastHandled, static_cast<long>(kNamesPerStopLook)) << p.name;
        }

        // Told to stop at the first look, the second, midway and the last:
        // it ends there, having handled no name after the stop.
        for (const long stopAt : {1L, 2L, (looks + 1) / 2, looks}) {
            long asked = 0;
            long handledAtStop = -1;
            EXPECT_FALSE(p.run([&] {
                if (++asked < stopAt) return false;
                if (handledAtStop < 0) handledAtStop = p.handled();
                return true;
            })) << p.name << " " << stopAt;
            EXPECT_EQ(asked, stopAt) << p.name;
            if (handledAtStop >= 0) {
                EXPECT_EQ(p.handled(), handledAtStop) << p.name << " " << stopAt;
            }
        }
    }
    ClearPlotManager(plots);
}

}  // namespace
