// The mask-editor host with test plug-ins (complete, partial with an
// underscored name, missing) and the general mask editor, edited through
// the UI layer as a person would.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/threads.h"
#include "platform/ui/driver.h"
#include "platform/ui/uidefs.h"
#include "platform/windows.h"
#include "simulator/maskhost/maskdlltable.h"
#include "simulator/maskhost/maskexports.h"

namespace {

// The build passes the plug-in folder in as a macro. It is held as a std::string so that the tests
// can join a file name to it with +.
const std::string kPlugins = KVX_MASK_TEST_PLUGINS;

// The getters return C strings, so comparing their results directly would compare addresses.
// Building a std::string from null is undefined, so null becomes "(null)", which also keeps "no
// text" apart from the empty text "".
std::string Text(const char* p) { return p ? p : "(null)"; }

class MaskHost : public testing::Test {
protected:
    // The mask table is global to the process. Clearing it after a test unloads the plug-ins that
    // are still open and keeps entries from being found by name in the next test.
    void TearDown() override { ClearMaskDllTable(); }
};

TEST_F(MaskHost, CompletePluginGetsEveryCallInOrder)
{
    // The plug-in keeps the address of this string and appends to it until its static objects are
    // destroyed on unloading. The entry must therefore be cleared inside the test body; by
    // TearDown the string would be gone.
    std::string events;
    const int h = DllMaskCreateEntry("block", (kPlugins + "/maskfull.so").c_str());
    ASSERT_GE(h, 0);
    ASSERT_NE(MaskDlls().Get(h)->module, nullptr);
    // Registration comes first because the plug-in records nothing until it has the string from
    // the last argument. Message 0x401 appears in the record as decimal 1025.
    DllMaskRegisterReadyMessage(h, 12, 0x401, 3, reinterpret_cast<platform::LPARAM>(&events));
    DllMaskSetQuilletIconText(h, "icon bg");
    DllMaskSetQuilletTypeText(h, "type T");
    // An empty text is still handed to the plug-in, so the record contains "set heading " with
    // nothing after it.
    DllMaskSetQuilletHeadingText(h, "");
    DllMaskShowEditor(h);
    // The "plugin ..." prefix exists only in the plug-in's answers, so these checks prove that the
    // text came from it and not from the host's copy.
    EXPECT_EQ(Text(DllMaskGetQuilletIconText(h)), "plugin icon: icon bg");
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)), "plugin type: type T");
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "plugin heading: ");
    EXPECT_EQ(Text(DllMaskGetFullQuilletText(h)), "plugin full");
    EXPECT_EQ(DllMaskGetPasteInParent(h), 7);
    // The cache is what was set, whatever the plug-in answers.
    EXPECT_EQ(MaskDlls().Get(h)->iconText, "icon bg");
    // The editor is still open here. Clearing closes it, deletes the contents and then unloads, in
    // that order; had the unload come first, the record would end in "exit with editor;".
    DllMaskClearEntry(h);
    EXPECT_EQ(events, "register 12 1025 3;set icon icon bg;set type type T;set heading ;show;close;delete contents;exit;");
    DllMaskClearEntry(h);  // a second clear does nothing
    // The cleared index no longer gives an entry, and getters called with it answer null instead
    // of failing.
    EXPECT_EQ(MaskDlls().Get(h), nullptr);
    EXPECT_EQ(DllMaskGetQuilletIconText(h), nullptr);
}

TEST_F(MaskHost, ShutDownClosesAnOpenEditorBeforeUnloading)
{
    std::string events;
    const int h = DllMaskCreateEntry("block", (kPlugins + "/maskfull.so").c_str());
    DllMaskRegisterReadyMessage(h, 1, 2, 3, reinterpret_cast<platform::LPARAM>(&events));
    DllMaskShowEditor(h);
    // No entry is cleared by hand, so clearing the whole table has to run the same close, delete
    // and unload steps itself. TearDown then clears a table that is already empty.
    ClearMaskDllTable();
    EXPECT_EQ(events, "register 1 2 3;show;close;delete contents;exit;");
}

TEST_F(MaskHost, PartialPluginAndCache)
{
    // This plug-in exports just an icon getter, which returns null, and a type getter whose name
    // starts with an underscore. It has no setters, so the texts set below reach only the host's
    // cache.
    const int h = DllMaskCreateEntry("partial", (kPlugins + "/maskpartial.so").c_str());
    ASSERT_NE(MaskDlls().Get(h)->module, nullptr);
    DllMaskSetQuilletIconText(h, "cached icon");
    DllMaskSetQuilletTypeText(h, "cached type");
    EXPECT_EQ(Text(DllMaskGetQuilletIconText(h)), "cached icon");  // the plug-in gave null
    // The host also finds the underscored name, and a text from the plug-in wins over the cached
    // "cached type". The cache answers only where the plug-in has no function or returns null.
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)), "underscored type");
    // A heading that was not set reads as null, while an implementation text that was not set
    // reads as "" further down. Callers have to expect both forms.
    EXPECT_EQ(DllMaskGetQuilletHeadingText(h), nullptr);
    DllMaskSetQuilletHeadingText(h, "head");
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "head");
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), "");
    // The full text has no setter and so no cached value to fall back on; without the export the
    // answer is null, and for the paste flag it is 0.
    EXPECT_EQ(DllMaskGetFullQuilletText(h), nullptr);
    EXPECT_EQ(DllMaskGetPasteInParent(h), 0);
}

TEST_F(MaskHost, MissingOrUntrustedLibraryAnswersFromTheCache)
{
    // This is a copy of the plug-in that loads in the tests above, so its refusal depends on where
    // it lies and not on what it contains.
    const std::string outside = testing::TempDir() + "/maskfull.so";
    std::filesystem::copy_file(kPlugins + "/maskfull.so", outside, std::filesystem::copy_options::overwrite_existing);
    for (const std::string& path : {kPlugins + "/nosuchplugin.so", outside, std::string()}) {
        const int h = DllMaskCreateEntry("m", path.c_str());
        // A library that can't be used does not make the creation fail: the entry gets a valid
        // index and only its module is null. Texts can then be set and read back through the
        // cache, and showing the editor does nothing harmful.
        ASSERT_GE(h, 0);
        EXPECT_EQ(MaskDlls().Get(h)->module, nullptr) << path;
        DllMaskSetQuilletIconText(h, "i");
        DllMaskSetQuilletImplementationText(h, "impl");
        DllMaskShowEditor(h);
        EXPECT_EQ(Text(DllMaskGetQuilletIconText(h)), "i");
        EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), "impl");
        EXPECT_EQ(DllMaskGetPasteInParent(h), 0);
    }
    std::filesystem::remove(outside);
}

TEST_F(MaskHost, IndexFromNameAndReturnBuffer)
{
    const int a = DllMaskCreateEntry("same", "");
    const int b = DllMaskCreateEntry("same", "");
    // With two live entries of one name the earlier one is found. Once it is cleared, the same
    // lookup gives the later one. Names are compared with case, and a miss is -1.
    EXPECT_EQ(DllMaskGetIndexFromName("same"), a);
    DllMaskClearEntry(a);
    EXPECT_EQ(DllMaskGetIndexFromName("same"), b);
    EXPECT_EQ(DllMaskGetIndexFromName("SAME"), -1);
    EXPECT_EQ(DllMaskCreateEntry("new", ""), b + 1);  // a cleared slot is not reused
    EXPECT_EQ(DllMaskGetIndexFromName(nullptr), -1);
    // An index below or beyond the table is answered like a cleared entry: null for a text, 0 for
    // the paste flag.
    EXPECT_EQ(DllMaskGetQuilletIconText(-1), nullptr);
    EXPECT_EQ(DllMaskGetPasteInParent(99), 0);
    DllMaskSetQuilletIconText(b, "first");
    DllMaskSetQuilletTypeText(b, "second");
    // The returned pointer is read before the next getter runs, so nothing here relies on it
    // staying valid after that. The last check shows that fetching the type text leaves the cached
    // icon text alone.
    const char* first = DllMaskGetQuilletIconText(b);
    EXPECT_EQ(Text(first), "first");
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(b)), "second");
    EXPECT_EQ(MaskDlls().Get(b)->iconText, "first");
}

// ---- The general mask editor ----

class BlockMask : public MaskHost {
protected:
    void SetUp() override
    {
        // The thread needs its message queue before the window is made, because the editor's ready
        // message is posted and waits there until it is pumped.
        platform::EnsureMessageQueue();
        platform::WindowDesc desc;
        desc.className = "MaskFrontEnd";
        desc.proc = [this](platform::Message& m) -> platform::LRESULT {
            // The wParam registered below is 1, so adding it up counts the ready messages and
            // would also reveal a wrong wParam.
            if (m.message == kReady) readyCount += int(m.wParam);
            return 0;
        };
        window = platform::CreateWindow(desc);
        h = DllMaskCreateEntry("gain", KVX_BLOCKMASK_PLUGIN);
        ASSERT_NE(MaskDlls().Get(h)->module, nullptr);
        DllMaskRegisterReadyMessage(h, window, kReady, 1, 0);
    }
    void TearDown() override
    {
        // The base class goes first: it closes an open editor while the window that the editor
        // posts to still exists. The window's procedure captures this fixture, so the window must
        // also be gone before the fixture is.
        MaskHost::TearDown();
        platform::DestroyWindow(window);
    }
    ui::CDialog* Editor() { return ui::FindDialog("General Dialog"); }
    // Returns the total since SetUp, not the number delivered by this call.
    int Pump()
    {
        platform::PumpMessages();
        return readyCount;
    }

    static constexpr unsigned kReady = 0x8001;
    platform::HWND window = 0;
    int h = -1;
    int readyCount = 0;
};

TEST_F(BlockMask, EditAndGiveBackTheTexts)
{
    DllMaskSetQuilletIconText(h, "icon bg\nend");
    DllMaskSetQuilletTypeText(h, "type Gain\nports\nend;");
    DllMaskSetQuilletHeadingText(h, "block Gain");
    DllMaskSetQuilletImplementationText(h, "");
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), "");  // no editor: the cache
    DllMaskShowEditor(h);
    ui::CDialog* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsWindowVisible());
    ui::DialogDriver person(*editor);
    // An empty implementation text opens the editor with its defaults: button 1001, which stands
    // for option 0, and an empty string field, control 1000.
    EXPECT_EQ(editor->IsDlgButtonChecked(1001), 1);
    person.Enter(1000, "abc");
    // Confirming hides the window and posts one ready message but does not destroy the dialog.
    // That is why the getter below can still build its text from the controls.
    person.Click(1);
    EXPECT_FALSE(editor->IsWindowVisible());
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)),
              "/*\nOption\t0\nJustAString\t\"abc\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * input;\n");
    EXPECT_EQ(Text(DllMaskGetQuilletIconText(h)), "icon bg\nend");
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)), "type Gain\nports\nend;");
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "block Gain");
    EXPECT_EQ(DllMaskGetPasteInParent(h), 0);
    // Closing destroys the dialog, and the edited text goes with it because it was not written to
    // the cache. A front end has to fetch the text between the ready message and this call.
    DllMaskCloseEditor(h);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), "");  // the cache again
}

TEST_F(BlockMask, CancelPostsNothingAndShowEditorTwiceLeavesOneWindow)
{
    DllMaskShowEditor(h);
    // The second call must reuse the first window; the loop counts dialogs by caption to prove it.
    DllMaskShowEditor(h);
    int editors = 0;
    for (ui::CDialog* d : ui::OpenDialogs()) editors += d->Caption() == "General Dialog";
    EXPECT_EQ(editors, 1);
    ui::DialogDriver person(*Editor());
    person.Check(1002);
    // Escape hides the window without a message, but it does not put the controls back: button
    // 1002 stays checked and is written as option 1.
    person.PressEscape();
    EXPECT_EQ(Pump(), 0);
    // The hidden dialog still shows Option 2.
    EXPECT_NE(Text(DllMaskGetQuilletImplementationText(h)).find("Option\t1\n"), std::string::npos);
    DllMaskCloseEditor(h);
    DllMaskCloseEditor(h);  // without an editor: nothing
}

// One round trip: a stored text is read into the editor and generated again. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores.
struct SettingsCase {
    const char* name;
    const char* stored;
    const char* typed;  // typed into the string field, or null
    const char* expected;
};

class BlockMaskSettings : public BlockMask, public testing::WithParamInterface<SettingsCase> {};


TEST_P(BlockMaskSettings, ReadBackAndRegenerate)
{
    // The text has to be stored before the editor opens, since it is what the controls are filled
    // from. The result is read with the editor still open; otherwise the cache would simply return
    // the stored text.
    DllMaskSetQuilletImplementationText(h, GetParam().stored);
    DllMaskShowEditor(h);
    ASSERT_NE(Editor(), nullptr);
    if (GetParam().typed) ui::DialogDriver(*Editor()).Enter(1000, GetParam().typed);
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), GetParam().expected);
}

// Only option 0 generates "K * input"; other values give the sine. An unknown option 7 checks no
// button and comes back as -1, hence also the sine. Settings may come in either order and after a
// blank line, but an unknown word ends the reading, so the string after "bogus 3" is lost. A
// missing closing quote ends the string at the line's end. Quotes inside the string are doubled:
// a"b is written as a""b. Text without a settings block gives the defaults.
INSTANTIATE_TEST_SUITE_P(
    Texts, BlockMaskSettings,
    testing::Values(
        SettingsCase{"OptionTwo", "/*\nOption\t1\nJustAString\t\"x y\"\n*/", nullptr,
                     "/*\nOption\t1\nJustAString\t\"x y\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n"},
        SettingsCase{"OtherOption", "/*\nOption\t7\n*/", nullptr,
                     "/*\nOption\t-1\nJustAString\t\"\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n"},
        SettingsCase{"ReverseOrder", "/*\nJustAString\t\"s\"\nOption\t1\n*/", nullptr,
                     "/*\nOption\t1\nJustAString\t\"s\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n"},
        SettingsCase{"StopsAtOtherWord", "/*\nOption\t1\nbogus 3\nJustAString\t\"s\"\n*/", nullptr,
                     "/*\nOption\t1\nJustAString\t\"\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n"},
        SettingsCase{"BlankLineAfterOpening", "/*\n\nOption\t1\n*/", nullptr,
                     "/*\nOption\t1\nJustAString\t\"\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n"},
        SettingsCase{"NoClosingQuote", "/*\nJustAString\t\"open end\n*/", nullptr,
                     "/*\nOption\t0\nJustAString\t\"open end\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * input;\n"},
        SettingsCase{"QuoteRoundTrip", "/*\nOption\t0\nJustAString\t\"say \"\"hi\"\"\"\n*/", nullptr,
                     "/*\nOption\t0\nJustAString\t\"say \"\"hi\"\"\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * input;\n"},
        SettingsCase{"QuoteTyped", "", "a\"b",
                     "/*\nOption\t0\nJustAString\t\"a\"\"b\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * input;\n"},
        SettingsCase{"NoSettingsBlock", "equations\n\ty = x;\n", nullptr,
                     "/*\nOption\t0\nJustAString\t\"\"\n*/\nparameters\n\treal K;\nequations\n\toutput = K * input;\n"}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
