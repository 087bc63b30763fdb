// Linked into every test program that builds dialogs (korvex_add_test with
// CHECK_PICTURES): a picture control given a bitmap or icon that the layer
// does not draw shows nothing, so the program fails, naming the tests that
// made such a control and the pictures they asked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/bitmaps.h"

namespace {

std::vector<std::string> found;

class AfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ui::TakeMissingPictures(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const std::vector<std::string> missing = ui::TakeMissingPictures();
        if (missing.empty()) return;
        std::string names;
        for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
        found.push_back(std::string(test.test_suite_name()) + "." + test.name() + ": " + names);
    }
};

class AtTheEnd : public ::testing::Environment {
    void TearDown() override
    {
        for (const std::string& f : found) ADD_FAILURE() << "a picture control shows a picture the layer does not draw: " << f;
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new AfterEachTest);
    ::testing::AddGlobalTestEnvironment(new AtTheEnd);
    return true;
}();

}  // namespace
