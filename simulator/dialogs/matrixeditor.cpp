/*
 * Edits a caller-owned array of doubles through a grid of text fields built at run time. Size,
 * type and array must be set before the dialog opens, because OnInitDialog creates the fields from
 * them and then fits the window and buttons around the grid. On OK an editor parses the fields in
 * row order straight into the array, and the first text that does not read keeps the dialog open.
 */
#include "simulator/dialogs/matrixeditor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/ui/uidefs.h"
#include "simulator/matlab/textexchange.h"

using ui::ControlKind;

namespace {

std::string TrimmedLower(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string out = text.substr(first, last - first + 1);
    // tolower is undefined for negative char values, hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Truncation toward zero, held inside the int range (NaN gives 0), so that
// no value makes the conversion undefined.
int TruncatedInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// "%d": leading blanks, a sign and digits; the rest is ignored. A number
// beyond the int range does not read.
bool ReadInt(const std::string& text, int& out)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number. The range test below is still needed where long is wider than int.
    // "3.7" reads as 3; "abc" is refused because end stays at start.
    errno = 0;
    const long v = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

CMatrixEditor::CMatrixEditor(ui::CWnd* parent) : ui::CDialog(183, parent)
{
    SetCaption("Matrix Editor");
    ui::CDialog::SetSize(120, 60);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {8, 40, 58, 54}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {62, 40, 112, 54}, ui::WS_TABSTOP);
}

CMatrixEditor::~CMatrixEditor() = default;

void CMatrixEditor::SetSize(int rows, int columns)
{
    rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    // A grid whose element count or pixel extent does not fit an int would
    // make every later computation undefined: it shows as empty.
    const long long count = static_cast<long long>(rows_) * columns_;
    // The limits work out to 17179861 columns and 71582754 rows; the 1000 pixels held back leave
    // room for what is added to the grid's extent.
    if (count > INT_MAX || columns_ > (INT_MAX - 1000) / kColumnStep || rows_ > (INT_MAX - 1000) / kRowStep)
        rows_ = columns_ = 0;
}

void CMatrixEditor::SetType(int type) { type_ = type >= Real && type <= Text ? type : Real; }

// Zero without an array, so no field is made and nothing is read, although the window is still
// sized for rows_ and columns_.
int CMatrixEditor::ElementCount() const { return values_ ? rows_ * columns_ : 0; }

std::string CMatrixEditor::FormatElement(double value, int type)
{
    char buffer[64];
    switch (type) {
    case Integer: std::snprintf(buffer, sizeof buffer, "%d", TruncatedInt(value)); return buffer;
    case Boolean: return value != 0.0 ? "True" : "False";
    case Text: {
        const char* text = DoubleToCharPointer(value);
        return text ? text : "";
    }
    default: platform::FormatC(buffer, sizeof buffer, "%.13lg", value); return buffer;
    }
}

bool CMatrixEditor::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetWindowText(!title.empty() ? title : viewer_ ? "Matrix Viewer" : "Matrix Editor");
    CreateElementFields();
    PlaceWindowAndButtons();
    if (rows_ > 0 && columns_ > 0 && !fields_.empty()) {
        fields_.front()->SetFocus();
        return false;
    }
    return true;
}

void CMatrixEditor::CreateElementFields()
{
    fields_.clear();
    const auto font = GetFont();
    std::uint32_t style = platform::WS_CHILD | platform::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP;
    if (viewer_) style |= ui::ES_READONLY;
    const int count = ElementCount();
    for (int k = 0; k < count; ++k) {
        // With 3 columns, element 4 lands in row 1, column 1, at x = 10 + 125 = 135 and y = 10 +
        // 30 = 40.
        const int row = k / columns_, column = k % columns_;
        const int x = kMargin + kColumnStep * column, y = kMargin + kRowStep * row;
        auto field = std::make_unique<ui::CEdit>();
        // A field that cannot be created ends the grid. Stopping rather than skipping keeps
        // fields_[k] paired with values_[k], and OnOK leaves the elements past the end untouched.
        if (!field->CreateWnd(ui::kEditClass, FormatElement(values_[k], type_), style,
                              {x, y, x + kCellWidth, y + kCellHeight}, this, kFirstElementId + kIdStep * k))
            break;
        field->ModifyStyleEx(0, ui::WS_EX_CLIENTEDGE);
        field->SetFont(font);
        fields_.push_back(std::move(field));
    }
}

void CMatrixEditor::PlaceWindowAndButtons()
{
    ui::CWnd* ok = GetDlgItem(ui::IDOK);
    ui::CWnd* cancel = GetDlgItem(ui::IDCANCEL);
    if (!ok || !cancel) return;
    const ui::Rect button = ok->GetWindowRect();
    const int bw = button.Width(), bh = button.Height();
    const int gridRight = kMargin + kColumnStep * columns_;
    const int gridBottom = kMargin + kRowStep * rows_;
    int width = gridRight + 5;
    // The buttons' row and the margin under it (the window's rectangle is
    // its client area: no room for a title bar).
    const int height = gridBottom + bh + kMargin;
    // Cancel ends level with the last column's right edge and OK stands 5 pixels to its left. With
    // one column gridRight is 135; for a button width of 75, Cancel spans 55 to 130 and OK would
    // start at -25. The shift of 35 then puts OK at 10 and Cancel at 90, and the window widens
    // from 140 to 175.
    ui::Rect cancelRect{gridRight - 5 - bw, gridBottom, gridRight - 5, gridBottom + bh};
    ui::Rect okRect{cancelRect.left - 5 - bw, gridBottom, cancelRect.left - 5, gridBottom + bh};
    if (okRect.left < kMargin) {
        const int shift = kMargin - okRect.left;
        width += shift;
        okRect.left += shift, okRect.right += shift;
        cancelRect.left += shift, cancelRect.right += shift;
    }
    const ui::Rect window = GetWindowRect();
    MoveWindow({window.left, window.top, window.left + width, window.top + height});
    cancel->MoveWindow(cancelRect);
    ok->MoveWindow(okRect);
    if (viewer_) {
        cancel->ShowWindow(false);
        ok->MoveWindow(cancelRect);
        ok->SetWindowText("Close");
    }
}

// Cases that read a value return from inside the switch; Integer and Real leave it on failure to
// reach the shared message at the end. Row and column in the messages count from 0.
bool CMatrixEditor::ReadElement(int k)
{
    const std::string text = fields_[k]->GetWindowText();
    const int row = k / columns_, column = k % columns_;
    char message[96];
    switch (type_) {
    case Integer: {
        int v = 0;
        if (ReadInt(text, v)) {
            values_[k] = v;
            return true;
        }
        break;
    }
    case Boolean: {
        const std::string word = TrimmedLower(text);
        if (word == "true" || word == "false") {
            values_[k] = word == "true" ? 1.0 : 0.0;
            return true;
        }
        std::snprintf(message, sizeof message, "Error in element [%d,%d], should be True or False", row, column);
        platform::MessageBox(message, "Error", platform::MB_OK);
        return false;
    }
    case Text: {
        // Any text is accepted here. The old string is released before the double that leads to it
        // is overwritten.
        ReleaseCharPointerFromDouble(values_[k]);
        MyCString copy(text.c_str());
        values_[k] = AllocateCharPointerFromCString(copy);
        return true;
    }
    default: {
        char* end = nullptr;
        const double v = platform::ParseDoubleC(text.c_str(), &end);
        if (end != text.c_str()) {
            values_[k] = v;
            return true;
        }
        break;
    }
    }
    std::snprintf(message, sizeof message, "Error in element [%d,%d]", row, column);
    platform::MessageBox(message, "Error", platform::MB_OK);
    return false;
}

// Each element is written as soon as it reads, so those before a refused one already hold their
// new values. A viewer skips the loop and leaves the array as it was.
void CMatrixEditor::OnOK()
{
    if (!viewer_)
        for (int k = 0; k < static_cast<int>(fields_.size()); ++k)
            if (!ReadElement(k)) return;
    EndDialog(ui::IDOK);
}

void CMatrixEditor::OnDestroy()
{
    fields_.clear();
    ui::CDialog::OnDestroy();
}
