#include "MaskDll/blockmask/generaldialog.h"

#include <cstdio>
#include <sstream>

#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace {

// Lines are taken 2047 characters at a time, as the reader's buffer holds.
bool ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!in.good()) return false;
    int c;
    while (line.size() < 2047 && (c = in.get()) != EOF) {
        if (c == '\n') return true;
        line += char(c);
    }
    return !line.empty() || in.good();
}

}  // namespace

GeneralDialog::GeneralDialog(MaskReadyMessage& ready) : ui::CDialog(kTemplateId, nullptr), ready(ready)
{
    SetCaption("General Dialog");
    SetSize(186, 75);
    Declare(ControlKind::GroupBox, -1, "Choose", {7, 7, 120, 50});
    Declare(ControlKind::RadioButton, kOption1Id, "Option 1", {14, 18, 110, 28}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kOption2Id, "Option 2", {14, 32, 110, 42});
    Declare(ControlKind::Static, -1, "Just a String:", {7, 58, 60, 68});
    Declare(ControlKind::Edit, kStringId, "", {62, 56, 179, 68}, ui::WS_TABSTOP | ui::WS_GROUP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {129, 7, 179, 21}, ui::WS_TABSTOP | ui::WS_GROUP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {129, 26, 179, 40}, ui::WS_TABSTOP);
}

void GeneralDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::CDialog::DoDataExchange(dx);
    ui::DDX_Radio(dx, kOption1Id, option);
    ui::DDX_Text(dx, kStringId, justAString);
}

// The message is posted, so the host reads the texts after the controls
// have been read here.
void GeneralDialog::OnOK()
{
    ready.Post();
    UpdateData(true);
    ShowWindow(false);
}

void GeneralDialog::OnCancel() { ShowWindow(false); }

void ReadGeneralSettings(const std::string& text, int& option, std::string& justAString)
{
    std::istringstream in(text);
    std::string line;
    ReadLine(in, line);  // the "/*" line
    if (!ReadLine(in, line)) return;
    if (line.empty() && !ReadLine(in, line)) return;
    for (;;) {
        const std::string key = MaskSettingKey(line);
        if (key == "Option") {
            char word[2048];
            int value = 0;
            if (std::sscanf(line.c_str(), "%2047s %d", word, &value) == 2) option = value;
        } else if (key == "JustAString") {
            MaskSettingStringValue(line, justAString);
        } else {
            return;
        }
        if (!ReadLine(in, line)) return;
    }
}

std::string GeneralImplementationText(int option, const std::string& justAString)
{
    std::string text = "/*\n" + MaskSettingInt("Option", option) + MaskSettingString("JustAString", justAString) + "*/";
    text += option == 0 ? "\nparameters\n\treal K;\nequations\n\toutput = K * input;\n"
                        : "\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n";
    return text;
}
