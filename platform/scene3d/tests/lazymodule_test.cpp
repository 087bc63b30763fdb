// Modules opened on first use: found beside the library, failures answered
// with a reason and said once through the error channel.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene3d/lazymodule.h"
#include "platform/scene3d/messages.h"
#include "platform/scene3d/modules/entrypoints.h"

namespace scene3d {
namespace {

// Filled by LogError, which as a plain function pointer has no other place to keep the texts.
// Tests that install it clear this first.
std::vector<std::string> errors;
void LogError(const char* text) { errors.push_back(text); }

TEST(LazyModule, LibraryFolderHoldsTheModules)
{
    std::string why;
    const std::string folder = LibraryFolder(why);
    // Stops here on failure, since front() on an empty string is undefined.
    ASSERT_FALSE(folder.empty()) << why;
    EXPECT_EQ(folder.front(), '/');
    // The module names are macros joined to the slash by literal concatenation, so they must stay
    // string literals.
    EXPECT_TRUE(std::filesystem::exists(folder + "/" KVX_SCENE3D_GL_MODULE));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" KVX_SCENE3D_XFILE_MODULE));
}

// One row of the table below. The reason is read only when found is false, so rows that succeed
// leave it empty.
struct OpenCase {
    const char* name;
    const char* file;  // in the library's folder
    const char* entry;
    bool found;
    const char* reason;  // part of the failure's text
};

class OpenModule : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenModule, EntryOrReason)
{
    const OpenCase& c = GetParam();
    std::string why;
    const std::string folder = LibraryFolder(why);
    ASSERT_FALSE(folder.empty()) << why;
    void* entry = OpenModuleEntry(folder + "/" + c.file, c.entry, why);
    EXPECT_EQ(entry != nullptr, c.found) << why;
    if (!c.found) {
        // Looks for a part of the text, so the rest of the message, such as a path, may vary
        // between machines.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// The two failing rows separate the steps: one names a file that is not there, the other a present
// module without the requested symbol. The row names become test names, so they must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenModule,
    testing::Values(OpenCase{"gl", KVX_SCENE3D_GL_MODULE, KVX_SCENE3D_GL_ENTRY, true, ""},
                    OpenCase{"xfile", KVX_SCENE3D_XFILE_MODULE, KVX_SCENE3D_XFILE_ENTRY, true, ""},
                    OpenCase{"missing", "libkorvex3dnone.so", "entry", false, "cannot be loaded"},
                    OpenCase{"wrongentry", KVX_SCENE3D_GL_MODULE, "no_such_entry", false, "lacks its entry point"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(LazyModule, MissingModuleIsNullAndSaidOnce)
{
    errors.clear();
    SetD3DPlotErrorMessageCallback(LogError);
    LazyModule module("libkorvex3dnone.so", "entry");
    // Asked twice on purpose: both calls must give null, but the count below allows one message
    // for the two.
    EXPECT_EQ(module.Entry(), nullptr);
    EXPECT_EQ(module.Entry(), nullptr);
    SetD3DPlotErrorMessageCallback(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("libkorvex3dnone.so"), std::string::npos) << errors[0];
    // The stored reason must equal the reported text exactly, so a caller can still get it after
    // the message has gone out.
    EXPECT_EQ(module.Failure(), errors[0]);
}

// The counterpart of the missing module: a successful load must leave both the error channel and
// the stored reason empty.
TEST(LazyModule, PresentModuleSaysNothing)
{
    errors.clear();
    SetD3DPlotErrorMessageCallback(LogError);
    LazyModule module(KVX_SCENE3D_GL_MODULE, KVX_SCENE3D_GL_ENTRY);
    EXPECT_NE(module.Entry(), nullptr);
    SetD3DPlotErrorMessageCallback(nullptr);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(module.Failure().empty());
}

}  // namespace
}  // namespace scene3d
