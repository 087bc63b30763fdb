/*
 * Tests how a stored library name becomes a list of file names to try, and how a library is then
 * loaded, searched for functions and released. Most tests use a real plugin whose path the build
 * supplies as KVX_TEST_PLUGIN. Each test frees what it loads, which matters because one of them
 * checks that the plugin has really left the process. The last tests go the other way, from an
 * address back to the module that holds it.
 */
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/crand.h"
#include "platform/dynlib.h"
#include "platform/paths.h"

namespace platform {
namespace {

// Resolves links and relative parts; empty when the path does not exist.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Without a slash, find_last_of gives npos and the whole path comes back.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('/'));
}

struct CandidateCase {
    const char* name;
    std::vector<std::string> candidates;
};

TEST(DynLibTest, CandidatesForStoredNames)
{
    // The order is the order of preference. A .dll ending in any case is replaced by .so, then
    // tried with a lib prefix, and the name as stored comes last. A name without an extension is
    // tried unchanged first. Any other extension gives just the name itself. The dot in "my.dir"
    // belongs to the folder and does not count as an extension.
    const CandidateCase cases[] = {
        {"user.dll", {"user.so", "libuser.so", "user.dll"}},
        {"c:\\models\\User.DLL", {"c:/models/User.so", "c:/models/libUser.so", "c:/models/User.DLL"}},
        {"..\\lib/x.Dll", {"../lib/x.so", "../lib/libx.so", "../lib/x.Dll"}},
        {"/opt/k/libfoo.so", {"/opt/k/libfoo.so"}},
        {"matlink97", {"matlink97", "matlink97.so", "libmatlink97.so"}},
        {"sub\\plug", {"sub/plug", "sub/plug.so", "sub/libplug.so"}},
        {"my.dir\\plug", {"my.dir/plug", "my.dir/plug.so", "my.dir/libplug.so"}},
        {"x.dllx", {"x.dllx"}},
        {"", {}},
    };
    for (const CandidateCase& c : cases)
        EXPECT_EQ(LibraryNameCandidates(c.name), c.candidates) << c.name;
    EXPECT_TRUE(LibraryNameCandidates(nullptr).empty());
}

TEST(DynLibTest, LoadsThePluginAndFindsItsFunctions)
{
    std::string error;
    LibraryHandle library = LoadLibrary(KVX_TEST_PLUGIN, &error);
    ASSERT_NE(library, nullptr) << error;

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(library, "TestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    auto underscore = reinterpret_cast<int (*)()>(GetProcAddress(library, "_UnderscoreOnly"));
    ASSERT_NE(underscore, nullptr);
    EXPECT_EQ(underscore(), 7);
    // Only the exact name is looked up here.
    EXPECT_EQ(GetProcAddress(library, "UnderscoreOnly"), nullptr);

    auto add = reinterpret_cast<int (*)(const double*, int, double*, int)>(
        GetProcAddress(library, "TestPluginAdd"));
    ASSERT_NE(add, nullptr);
    const double in[] = {1.5, 2.25, -0.75};
    double out = 0.0;
    // 1.5 + 2.25 - 0.75 = 3.0, written to the single output element.
    EXPECT_EQ(add(in, 3, &out, 1), 0);
    EXPECT_DOUBLE_EQ(out, 3.0);

    EXPECT_TRUE(FreeLibrary(library));
}

TEST(DynLibTest, LoadsAWindowsStyleNameThroughItsLibCandidate)
{
    // The plugin is lib<name>.so; stored data names it <name>.dll with
    // backslashes.
    std::string plugin = KVX_TEST_PLUGIN;
    std::string folder = FolderOf(plugin);
    std::string file = plugin.substr(folder.size() + 1);
    ASSERT_EQ(file.compare(0, 3, "lib"), 0);
    // Drops "lib" in front and ".so" behind, three characters each: libfoo.so has 9, leaving the 3
    // of foo.
    std::string stem = file.substr(3, file.size() - 3 - 3);
    std::string stored = folder + "\\" + stem + ".DLL";
    for (char& c : stored)
        if (c == '/') c = '\\';

    LibraryHandle library = LoadLibrary(stored.c_str());
    ASSERT_NE(library, nullptr) << stored;
    EXPECT_NE(GetProcAddress(library, "TestPluginAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(DynLibTest, FailureGivesTheLoaderTextOfTheCandidateThatExists)
{
    std::string missing;
    EXPECT_EQ(LoadLibrary("surely\\not\\here.dll", &missing), nullptr);
    EXPECT_NE(missing.find("here.dll"), std::string::npos) << missing;

    // A file that exists but is no library: its own text is the one told.
    std::string pattern = TemporaryFolder() + "/kvxdynlib.XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name from here
    // on.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    std::string bogus = pattern + "/bogus.so";
    std::ofstream(bogus) << "not a library";
    std::string error;
    // Of the candidates bogus.so, libbogus.so and bogus.dll only the first exists. Reporting the
    // last failure would give "No such file" and hide the useful text.
    EXPECT_EQ(LoadLibrary((pattern + "\\bogus.dll").c_str(), &error), nullptr);
    EXPECT_NE(error.find("bogus.so"), std::string::npos) << error;
    EXPECT_EQ(error.find("No such file"), std::string::npos) << error;
    ::unlink(bogus.c_str());
    ::rmdir(pattern.c_str());

    EXPECT_EQ(LoadLibrary(nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(DynLibTest, NullHandlesAreRefused)
{
    EXPECT_FALSE(FreeLibrary(nullptr));
    // Not a search of the whole process.
    EXPECT_EQ(GetProcAddress(nullptr, "malloc"), nullptr);
}

// Gives the tests an address inside the test executable itself; it is never called.
int FunctionOfThisProgram() { return 1; }

TEST(DynLibTest, ModuleHandleIsTheHandleOfTheModuleOfAnAddress)
{
    LibraryHandle library = LoadLibrary(KVX_TEST_PLUGIN);
    ASSERT_NE(library, nullptr);
    // The address must be looked up while the library is still loaded, hence before FreeLibrary.
    EXPECT_EQ(ModuleHandle(GetProcAddress(library, "TestPluginAnswer")), library);
    // No reference was added: one FreeLibrary unloads it.
    FreeLibrary(library);
    // RTLD_NOLOAD returns a handle only for a library already in the process, so null proves the
    // unload.
    EXPECT_EQ(::dlopen(KVX_TEST_PLUGIN, RTLD_LAZY | RTLD_NOLOAD), nullptr);

    void* program = ::dlopen(nullptr, RTLD_LAZY);
    // dlopen with a null name gives the handle of the main program, the one expected for this
    // address.
    EXPECT_EQ(ModuleHandle(reinterpret_cast<const void*>(&FunctionOfThisProgram)), program);
    ::dlclose(program);
    EXPECT_EQ(ModuleHandle(nullptr), nullptr);
}

TEST(DynLibTest, ModuleFileNameNamesTheModuleOfAnAddress)
{
    LibraryHandle library = LoadLibrary(KVX_TEST_PLUGIN);
    ASSERT_NE(library, nullptr);
    // Both sides must be free of links to compare equal, so the expected path is resolved first.
    EXPECT_EQ(ModuleFileName(GetProcAddress(library, "TestPluginAnswer")), RealPath(KVX_TEST_PLUGIN));
    FreeLibrary(library);

    EXPECT_EQ(ModuleFileName(reinterpret_cast<const void*>(&FunctionOfThisProgram)),
              RealPath("/proc/self/exe"));

    // rand lives in the platform's shared library, so this covers a module that was linked in, not
    // loaded by LoadLibrary.
    std::string platformLibrary = ModuleFileName(reinterpret_cast<const void*>(&platform::rand));
    // The versioned file behind libkorvexplatform.so.
    EXPECT_THAT(platformLibrary.substr(platformLibrary.find_last_of('/') + 1),
                ::testing::StartsWith("libkorvexplatform.so"));
    EXPECT_EQ(platformLibrary[0], '/');

    EXPECT_EQ(ModuleFileName(nullptr), "");
}

}  // namespace
}  // namespace platform
