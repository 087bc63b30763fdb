// The desktop host (GTK) is loaded only when a front end chooses it: a
// process that loads the user-interface layer and the main library at run
// time, as a front end does, maps no GTK library, and neither library
// depends on one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/childprocess.h"

namespace {

std::string Built(const std::string& name) { return testchild::ProgramFolder() + "/" + name; }

const std::vector<std::string> kGtkLibraries = {"libgtk-3", "libgdk-3", "libgdk_pixbuf", "libatk"};

std::vector<std::string> Probe(const std::vector<std::string>& options, const std::string& library)
{
    std::vector<std::string> argv{Built("dlopen_probe")};
    for (const std::string& gtk : kGtkLibraries) {
        argv.push_back("--unmapped");
        argv.push_back(gtk);
    }
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(library);
    return argv;
}

TEST(DesktopHostLoading, TheLayerAndTheMainLibraryMapNoGtkUntilChosen)
{
    for (const char* library : {"libkorvexui.so", "libsimulator.so"}) {
        const testchild::Result loaded = testchild::Run(Probe({}, Built(library)), 60);
        ASSERT_TRUE(loaded.finished) << library;
        EXPECT_EQ(loaded.exitCode, 0) << library << ": " << loaded.output;

        const testchild::Result linked = testchild::Run({"ldd", Built(library)}, 60);
        ASSERT_TRUE(linked.finished && linked.exitCode == 0) << linked.output;
        for (const std::string& gtk : kGtkLibraries)
            EXPECT_EQ(linked.output.find(gtk), std::string::npos) << library << " needs " << gtk;
    }
}

TEST(DesktopHostLoading, ChoosingTheDesktopHostLoadsGtkEvenWithoutADisplay)
{
    // The check above would see GTK: choosing the host maps it, and
    // without a display the choice fails (answer 0) instead of crashing.
    const testchild::Result chosen =
        testchild::Run(Probe({"--call", "UseDesktopUiHost"}, Built("libkorvexui.so")), 60, {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(chosen.finished);
    EXPECT_EQ(chosen.exitCode, 1) << chosen.output;
    EXPECT_NE(chosen.output.find("UseDesktopUiHost() = 0"), std::string::npos) << chosen.output;
    EXPECT_NE(chosen.output.find("libgtk-3"), std::string::npos) << chosen.output;
}

}  // namespace
