// The dialog layer opened on first use by a library that derives from its
// classes (probe.cpp, linked as the main library is): nothing of it is
// mapped before the first call, and casts, typeid and calls cross the
// boundary in both directions afterwards.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/tests/lazy/probe.h"

namespace {

bool Mapped(const char* library)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(LazyDialogLayer, FirstCallOpensItAndTypesCrossBothWays)
{
    // Only the first time in the process (the test may be repeated).
    static bool called = false;
    if (!called) {
        EXPECT_FALSE(Mapped(KVX_UI_LIBRARY));
        EXPECT_STREQ(UiProbeOpenedLibraries(), "");
    }
    called = true;
    for (int round = 0; round < 2; ++round) {
        const UiProbeFindings found = UiProbeCrossTheBoundary();
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(Mapped(KVX_UI_LIBRARY));
        EXPECT_TRUE(found.layerCallsDerivedDialog);
        EXPECT_TRUE(found.castToItsClass);
        EXPECT_TRUE(found.castToBaseClass);
        EXPECT_TRUE(found.castToOtherClassFails);
        EXPECT_TRUE(found.typeidMatchesBothWays);
        EXPECT_TRUE(found.typeInformationIsACopy);
        EXPECT_TRUE(found.layerCastsDerivedControl);
        EXPECT_TRUE(found.derivedCastsUpAndDown);
    }
    EXPECT_EQ(std::string(UiProbeOpenedLibraries()), std::string(KVX_UI_LIBRARY) + ";");
}

}  // namespace
