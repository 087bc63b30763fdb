/*
 * Turns an implementation text into an option and a string, and back again. Reading walks the key
 * lines at the head of the text until one is not a known key, takes over what it can use and
 * collects a note for each slip; writing puts the same keys in a comment block ahead of the
 * equation.
 */
#include "MaskDll/blockmask/generalsettings.h"

#include "MaskDll/maskeditor.h"

std::vector<std::string> ReadGeneralSettings(const std::string& text, int& option, std::string& justAString)
{
    MaskSettingsNotes said;
    MaskSettingsLines lines(text);
    const std::string& line = lines.line;
    const int& at = lines.at;
    bool more = lines.FirstKeyLine();
    std::string problem;
    for (; more; more = lines.Next()) {
        const std::string key = MaskSettingKey(line);
        if (key == "Option") {
            int value = 0;
            if (!MaskSettingIntLine(line, value, problem)) {
                said.Say(at, problem + "; the value stays as it was");
            } else {
                // -1 is what the dialog writes with no button chosen.
                option = value;
                // A whole number outside the range is stored all the same: Option 2 leaves option
                // at 2 and adds a note.
                if (value < -1 || value > 1)
                    said.Say(at, "expected Option 0 or 1, found " + std::to_string(value) + " (no option is chosen)");
            }
        } else if (key == "JustAString") {
            std::string value;
            // This strict read serves only for its note: value is dropped, and justAString comes
            // from the looser read below.
            if (!MaskSettingStringLine(line, "JustAString", value, problem)) said.Say(at, problem);
            MaskSettingStringValue(line, justAString);  // an open quote takes the rest, as described
        } else {
            break;
        }
        said.Seen(key, at);
    }
    // A text without a block (the equations alone) is no slip.
    const std::string firstKey = MaskSettingKey(lines.first);
    if (said.seen.empty() && !MaskSettingOpening(lines.first) && firstKey != "Option" && firstKey != "JustAString")
        return {};
    if (!MaskSettingOpening(lines.first))
        said.notes.insert(said.notes.begin(), "line 1: expected \"/*\", found " + MaskSettingQuoted(lines.first));
    // Without more the lines have run out; otherwise line is still the one that broke the loop.
    if (!more)
        said.Say(at, "the text ends where \"*/\" belongs");
    else if (MaskSettingWords(line) != std::vector<std::string>{"*/"})
        said.Say(at, "expected a key of the settings or \"*/\", found " + MaskSettingQuoted(line) +
                         "; the settings are read no further");
    said.Missing({"Option", "JustAString"}, at);
    return said.notes;
}

std::string GeneralImplementationText(int option, const std::string& justAString)
{
    std::string text = "/*\n" + MaskSettingInt("Option", option) + MaskSettingString("JustAString", justAString) + "*/";
    // Any option but 0 gets the sine equation, -1 included.
    text += option == 0 ? "\nparameters\n\treal K;\nequations\n\toutput = K * input;\n"
                        : "\nparameters\n\treal K;\nequations\n\toutput = K * sin(input);\n";
    return text;
}
