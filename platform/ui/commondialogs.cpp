/*
 * Runs the file, colour, font and print dialogs by passing a request to the installed chooser host
 * and turning its answer into IDOK or IDCANCEL. DoModal gives the host a copy of the stored
 * request and writes results back after acceptance, so a cancelled dialog leaves the earlier
 * values readable. The answer is tidied before it is stored: missing extensions, filter index,
 * point size and copy count. The installed host is state shared by all the dialogs and is looked
 * up afresh at each call.
 */
#include "platform/ui/commondialogs.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/messagebox.h"
#include "platform/ui/menu.h"

namespace ui {

ChooserHost::~ChooserHost() = default;
bool ChooserHost::ChooseFile(FileDialogRequest&) { return false; }
bool ChooserHost::ChooseColor(ColorRequest&) { return false; }
bool ChooserHost::ChooseFont(FontRequest&) { return false; }
bool ChooserHost::ChoosePrinter(PrintRequest&) { return false; }
int ChooserHost::TrackMenu(const CMenu&, Point) { return 0; }

namespace {
ChooserHost defaultChooserHost;
// Null stands for defaultChooserHost. The pointer is not owned, so a host must outlive the time it
// is installed.
std::atomic<ChooserHost*> installedChooserHost{nullptr};

// Person-driven loops end after this many refused answers at the latest.
constexpr int kMaxAttempts = 100;
}  // namespace

// The swap is one atomic step, and its result, null included, can be passed back later to restore
// the earlier host.
ChooserHost* SetChooserHost(ChooserHost* host) { return installedChooserHost.exchange(host); }

ChooserHost& CurrentChooserHost()
{
    ChooserHost* host = installedChooserHost.load();
    return host ? *host : defaultChooserHost;
}

std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter)
{
    // "Text|*.txt|All|*.*||" splits into Text, *.txt, All, *.* and one empty part, which gives two
    // pairs; the fifth part has no partner and is dropped.
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Keeps the last pattern of a filter that does not end in a bar.
    if (!part.empty()) parts.push_back(part);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

int PointSizeTenths(const LOGFONT& font)
{
    const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    // A height of -16 at 96 dpi gives 16 * 720 / 96 = 120, which is 12 points.
    return MulDiv(height, 720, kScreenDpi);
}

// ---- CFileDialog ----

CFileDialog::CFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName,
                         unsigned flags, const std::string& filter)
{
    request_.open = open;
    request_.defaultExtension = defaultExtension;
    request_.fileName = fileName;
    request_.flags = flags | OFN_EXPLORER;
    request_.filters = ParseFilter(filter);
}

int CFileDialog::DoModal()
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Starting again from request_ means that an answer declined at the overwrite question
        // leaves nothing behind in the next attempt.
        FileDialogRequest asked = request_;
        asked.paths.clear();
        if (!CurrentChooserHost().ChooseFile(asked) || asked.paths.empty()) return IDCANCEL;
        // paths is not empty here, so this can shorten the list but not add a blank path.
        if (!(asked.flags & OFN_ALLOWMULTISELECT)) asked.paths.resize(1);
        // With the default extension "txt", "plan" becomes "plan.txt" while "plan.v2" stays. This
        // must come before the overwrite question, which has to test the final name.
        for (std::string& path : asked.paths) {
            const std::filesystem::path p(path);
            if (!asked.defaultExtension.empty() && !p.has_extension()) path += "." + asked.defaultExtension;
        }
        // The lower bound of 1 on the size lets index 1 stand when there are no filters.
        if (asked.filterIndex < 1 || asked.filterIndex > static_cast<int>(std::max<std::size_t>(1, asked.filters.size())))
            asked.filterIndex = 1;
        // With an error code exists() does not throw; a path that cannot be examined counts as not
        // existing and raises no question.
        std::error_code error;
        if (!asked.open && (asked.flags & OFN_OVERWRITEPROMPT) && std::filesystem::exists(asked.paths[0], error)) {
            const std::string text = asked.paths[0] + " already exists.\nDo you want to replace it?";
            const std::string caption = asked.title.empty() ? "Save As" : asked.title;
            if (platform::MessageBox(text.c_str(), caption.c_str(), platform::MB_YESNO | platform::MB_ICONWARNING) !=
                platform::IDYES)
                continue;
        }
        // Other changes the host made to the copy are dropped, so the next DoModal starts from the
        // caller's settings.
        request_.filterIndex = asked.filterIndex;
        paths_ = asked.paths;
        return IDOK;
    }
    return IDCANCEL;
}

std::string CFileDialog::GetFileName() const { return std::filesystem::path(GetPathName()).filename().string(); }

std::string CFileDialog::GetFileExt() const
{
    const std::string ext = std::filesystem::path(GetPathName()).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// ---- CColorDialog ----

CColorDialog::CColorDialog(COLORREF initial, unsigned flags)
{
    request_.initial = initial;
    // GetColor thus returns the initial colour until a choice is accepted.
    request_.chosen = initial;
    request_.flags = flags | CC_RGBINIT;
}

int CColorDialog::DoModal()
{
    ColorRequest asked = request_;
    if (!CurrentChooserHost().ChooseColor(asked)) return IDCANCEL;
    // Storing the whole request also brings back the custom colours.
    request_ = asked;
    return IDOK;
}

// ---- CFontDialog ----

CFontDialog::CFontDialog(const LOGFONT* initial, unsigned flags)
{
    if (initial) request_.font = *initial;
    request_.flags = flags | (initial ? static_cast<unsigned>(CF_INITTOLOGFONTSTRUCT) : 0u);
    request_.pointSizeTenths = PointSizeTenths(request_.font);
}

int CFontDialog::DoModal()
{
    FontRequest asked = request_;
    if (!CurrentChooserHost().ChooseFont(asked)) return IDCANCEL;
    // The size is worked out from the chosen font, whatever the host wrote into the field.
    asked.pointSizeTenths = PointSizeTenths(asked.font);
    // Without CF_EFFECTS the caller's colour stays, and underline and strikeout are cleared even
    // if the initial font had them.
    if (!(asked.flags & CF_EFFECTS)) {
        asked.colour = request_.colour;
        asked.font.lfUnderline = asked.font.lfStrikeOut = 0;
    }
    request_ = asked;
    return IDOK;
}

// ---- CPrintDialog ----

CPrintDialog::CPrintDialog(unsigned flags) { request_.flags = flags; }

int CPrintDialog::DoModal()
{
    // The copy keeps request_.flags as asked, so the test for PD_NOSELECTION does not depend on
    // what the host writes.
    PrintRequest asked = request_;
    if (!CurrentChooserHost().ChoosePrinter(asked)) return IDCANCEL;
    // The selection cannot be chosen where it was not offered.
    if (request_.flags & PD_NOSELECTION) asked.flags &= ~PD_SELECTION;
    if (asked.copies < 1) asked.copies = 1;
    request_ = asked;
    return IDOK;
}

}  // namespace ui
