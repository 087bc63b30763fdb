// The method factory: every kind makes a method of its own experiment name,
// and an unknown name makes none.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"

TEST(MethodFactory, EveryKindMakesAMethodOfItsExperimentName)
{
    ASSERT_EQ(MethodFactory::KindCount(), 11);
    std::set<std::string> names;
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind) {
        const char* name = MethodFactory::ExperimentName(kind);
        ASSERT_NE(name, nullptr) << kind;
        names.insert(name);
        std::unique_ptr<IntegrationMethod> method(MethodFactory::Create(name, nullptr));
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(std::string(static_cast<const char*>(method->GetNameInExperiment())), name);
        EXPECT_EQ(method->GetSimulator(), nullptr) << name;
    }
    EXPECT_EQ(names.size(), 11u);
    EXPECT_TRUE(names.count("AdamsBashforth"));  // the experiment name, not the class name
}

TEST(MethodFactory, UnknownNamesAndKindsGiveNothing)
{
    for (const char* name : {"", "Unknown", "AdamsBashforth2", "euler", "Euler "})
        EXPECT_EQ(MethodFactory::Create(name, nullptr), nullptr) << name;
    EXPECT_EQ(MethodFactory::Create(nullptr, nullptr), nullptr);
    EXPECT_EQ(MethodFactory::ExperimentName(-1), nullptr);
    EXPECT_EQ(MethodFactory::ExperimentName(MethodFactory::KindCount()), nullptr);
}
