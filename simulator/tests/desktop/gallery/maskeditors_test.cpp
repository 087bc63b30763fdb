// The mask editors' windows on a desktop: each plug-in loaded by the
// mask-editor host from its module, its editor shown as a front end shows
// it (every page of a wizard, walked with Next), pictured beside its
// headless picture and closed with Escape; the block's texts are as they
// were.
#include <gtest/gtest.h>

#include <string>

#include "platform/threads.h"
#include "simulator/maskhost/maskexports.h"

// Last: the X headers it brings define names (Complex, None) that the
// library's headers use.
#include "platform/ui/gtk/tests/walk.h"

namespace {

struct EditorCase {
    const char* name;
    const char* plugin;  // null: not built
    const char* caption;
    bool modal;
    // The block's implementation, as the editor writes it ("": the
    // editor's defaults).
    const char* implementation = "";
    // A button of the editor whose dialog is looked at first (0: none),
    // and that dialog's caption.
    int opens = 0;
    const char* opensCaption = "";
};

#ifndef KVX_BLOCKMASK_PLUGIN
#define KVX_BLOCKMASK_PLUGIN nullptr
#endif
#ifndef KVX_MOTIONCURVE_PLUGIN
#define KVX_MOTIONCURVE_PLUGIN nullptr
#endif
#ifndef KVX_CAMCURVE_PLUGIN
#define KVX_CAMCURVE_PLUGIN nullptr
#endif
#ifndef KVX_BSPLINE_PLUGIN
#define KVX_BSPLINE_PLUGIN nullptr
#endif
#ifndef KVX_MLP_PLUGIN
#define KVX_MLP_PLUGIN nullptr
#endif

std::string Text(const char* p) { return p ? p : "(null)"; }

class DesktopMaskEditors : public ::testing::TestWithParam<EditorCase> {
protected:
    void SetUp() override
    {
        const std::string why = desktop::Start();
        if (!why.empty()) GTEST_FAIL() << "no desktop: " << why;
        if (!GetParam().plugin) GTEST_SKIP() << GetParam().name << " is not built";
        platform::EnsureMessageQueue();
    }
    void TearDown() override { ClearMaskDllTable(); }
};

TEST_P(DesktopMaskEditors, TheEditorPicturedAndEscapeKeepsTheTexts)
{
    const EditorCase& c = GetParam();
    const int h = DllMaskCreateEntry("block", c.plugin);
    ASSERT_GE(h, 0);
    DllMaskSetQuilletHeadingText(h, "block Desk");
    DllMaskSetQuilletImplementationText(h, c.implementation);
    const std::string before = Text(DllMaskGetQuilletImplementationText(h));
    desktop::Walked walked;
    desktop::Walked asked;
    desktop::Person person([&] {
        if (c.opens && desktop::WaitForWindow(c.caption)) {
            EXPECT_TRUE(desktop::Click(c.caption, c.opens));
            asked = desktop::LookThrough(c.opensCaption, std::string("mask_") + c.name + "_asked");
            EXPECT_TRUE(asked.closed) << c.opensCaption;
        }
        walked = desktop::LookThrough(c.caption, std::string("mask_") + c.name);
    });
    DllMaskShowEditor(h);  // a modal editor returns when it ended
    person.Join();
    EXPECT_TRUE(walked.closed);
    EXPECT_FALSE(walked.pages.empty());
    if (c.modal) {
        EXPECT_GT(walked.pages.size(), 1u) << "the wizard's pages";
    }
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, DesktopMaskEditors,
    ::testing::Values(EditorCase{"general", KVX_BLOCKMASK_PLUGIN, "General Dialog", false,
                                 "/*\nOption\t1\nJustAString\t\"desk\"\n*/\nparameters\n\treal K;\nequations\n\t"
                                 "output = K * sin(input);\n"},
                      EditorCase{"motion_wizard", KVX_MOTIONCURVE_PLUGIN, "Motion Profile Wizard", true},
                      EditorCase{"cam_wizard", KVX_CAMCURVE_PLUGIN, "Motion Profile Wizard", true},
                      EditorCase{"bspline", KVX_BSPLINE_PLUGIN, "Korvex BSpline Editor", false},
                      EditorCase{"mlp", KVX_MLP_PLUGIN, "Mlp Editor", false},
                      // Add Input asks for the input's name.
                      EditorCase{"mlp_entername", KVX_MLP_PLUGIN, "Mlp Editor", false, "", 1014, "Enter Name"}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.name); });

}  // namespace
