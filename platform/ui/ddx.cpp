/*
 * Moves values between a dialog's controls and the program's variables, and checks them. The
 * direction comes from m_bSaveAndValidate: saving reads the controls, loading fills them. The
 * first failure is remembered in the CDataExchange, and the exchanges and checks after it return
 * at once, so a person sees one message and lands on the control prepared last. For that reason a
 * DDV check belongs directly after the DDX call of its control. Number fields go through parsers
 * that accept blanks around the number but no other extra text.
 */
#include "platform/ui/ddx.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/rangecontrols.h"

namespace ui {

namespace {

std::mutex titleMutex;
// Callers must hold titleMutex while they use the reference.
std::string& Title()
{
    // The string is not deleted, so it still exists while static objects are being destroyed at
    // exit.
    static std::string* title = new std::string("Korvex");
    return *title;
}

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

bool OnlyBlanksLeft(const char* p) { return *SkipBlanks(p) == '\0'; }

bool HasHexPrefix(const char* p)
{
    // Steps over one sign so that "-0x10" is recognised too. p[1] is read only after p[0] proved
    // to be '0', so the test does not pass the terminator.
    if (*p == '+' || *p == '-') ++p;
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

}  // namespace

std::string AppTitle()
{
    std::lock_guard<std::mutex> lock(titleMutex);
    // The returned copy is made before the lock is released.
    return Title();
}

void SetAppTitle(const std::string& title)
{
    std::lock_guard<std::mutex> lock(titleMutex);
    Title() = title;
}

int AppMessageBox(const std::string& text, unsigned style)
{
    // The temporary title lives until the end of the full expression, so its pointer stays valid
    // during the call.
    return platform::MessageBox(text.c_str(), AppTitle().c_str(), style);
}

std::string FormatMessage2(const std::string& pattern, const std::string& one, const std::string& two)
{
    // A single pass over the pattern means that a "%2" inside an inserted text is not replaced in
    // turn. Any other '%', also one at the very end, is copied as it is.
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            out += pattern[i + 1] == '1' ? one : two;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool ParseDoubleText(const std::string& text, double& value)
{
    const char* p = SkipBlanks(text.c_str());
    // Blank text is a failure, not zero. The parsers leave value untouched when they return false.
    if (*p == '\0' || HasHexPrefix(p)) return false;
    char* end = nullptr;
    // A successful conversion does not reset errno, so an old ERANGE would be mistaken for a new
    // one.
    errno = 0;
    const double v = platform::ParseDoubleC(p, &end);
    // end == p means that no number was found. "12 " passes, "12abc" fails at the leftover
    // letters, and infinities and NaN are refused.
    if (end == p || !OnlyBlanksLeft(end) || !std::isfinite(v)) return false;
    // Overflow is refused; an underflow to 0 or a denormal is kept.
    if (errno == ERANGE && std::fabs(v) > 1.0) return false;
    value = v;
    return true;
}

bool ParseLongText(const std::string& text, long& value)
{
    const char* p = SkipBlanks(text.c_str());
    if (*p == '\0') return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 makes "010" ten, and "0x10" stops at the x and is refused below.
    const long v = std::strtol(p, &end, 10);
    if (end == p || !OnlyBlanksLeft(end) || errno == ERANGE) return false;
    value = v;
    return true;
}

bool ParseUnsignedText(const std::string& text, unsigned long& value)
{
    const char* p = SkipBlanks(text.c_str());
    // strtoul accepts a minus sign and wraps the result, so "-1" would otherwise come out as the
    // largest unsigned long.
    if (*p == '\0' || *p == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(p, &end, 10);
    if (end == p || !OnlyBlanksLeft(end) || errno == ERANGE) return false;
    value = v;
    return true;
}

// A negative zero (an axis end computed as -0) shows as "0", as a person writes it.
std::string FormatDouble(double value) { return platform::StringFormatC("%.15g", value == 0 ? 0.0 : value); }

// ---- CDataExchange ----

CWnd* CDataExchange::PrepareCtrl(int id)
{
    // The id is recorded even if no such control exists; Fail and DDV_MaxChars use it afterwards
    // to find the control.
    m_idLastControl = id;
    m_bEditLastControl = false;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

CWnd* CDataExchange::PrepareEditCtrl(int id)
{
    CWnd* control = PrepareCtrl(id);
    // Must follow PrepareCtrl, which resets the flag.
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail(const std::string& message)
{
    // Later failures show no message and do not move the focus.
    if (failed_) return;
    failed_ = true;
    // An empty message still marks the exchange as failed, but silently.
    if (!message.empty()) AppMessageBox(message, platform::MB_OK | platform::MB_ICONWARNING);
    // Loading has no input to correct, so the focus moves only when saving.
    if (!m_bSaveAndValidate || !m_pDlgWnd) return;
    if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) m_pDlgWnd->GotoDlgCtrl(control);
}

// ---- DDX ----

namespace {

// The exchanges without parsing: read the control on saving, set it on
// loading.
template <typename Control, typename Value, typename Get, typename Set>
void ExchangeWith(CDataExchange* dx, int id, bool edit, Value& value, Get get, Set set)
{
    if (dx->Failed()) return;
    // A missing control, or one of another class, gives null; the value then stays as it is and
    // the exchange does not fail.
    auto* control = dynamic_cast<Control*>(edit ? dx->PrepareEditCtrl(id) : dx->PrepareCtrl(id));
    if (!control) return;
    if (dx->m_bSaveAndValidate)
        value = get(*control);
    else
        set(*control, value);
}

// Shared by the integer kinds: parse as long, then check the kind's range.
template <typename T>
void ExchangeSigned(CDataExchange* dx, int id, T& value, long low, long high)
{
    if (dx->Failed()) return;
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        control->SetWindowText(std::to_string(value));
        return;
    }
    long v = 0;
    // Where long is wider than int, this range check refuses "3000000000" for an int; where both
    // have 32 bits, ParseLongText has already refused it.
    if (!ParseLongText(control->GetWindowText(), v) || v < low || v > high) {
        dx->Fail(kParseInt);
        return;
    }
    value = static_cast<T>(v);
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    if (dx->Failed()) return;
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        // The text carries 15 significant digits, so loading and saving can change the last bits:
        // 0.30000000000000004 shows as "0.3" and comes back as 0.3.
        control->SetWindowText(FormatDouble(value));
        return;
    }
    double v = 0.0;
    if (!ParseDoubleText(control->GetWindowText(), v)) {
        dx->Fail(kParseReal);
        return;
    }
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, float& value)
{
    if (dx->Failed()) return;
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        // Six digits hide the noise of widening: 0.1f is about 0.100000001 as a double but shows
        // as "0.1".
        control->SetWindowText(platform::StringFormatC("%.6g", static_cast<double>(value)));
        return;
    }
    double v = 0.0;
    // The text is parsed as a double, so the float range needs its own test: "1e39" is a finite
    // double but infinite as a float.
    if (!ParseDoubleText(control->GetWindowText(), v) || !std::isfinite(static_cast<float>(v))) {
        dx->Fail(kParseReal);
        return;
    }
    value = static_cast<float>(v);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeSigned(dx, id, value, INT_MIN, INT_MAX); }
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeSigned(dx, id, value, LONG_MIN, LONG_MAX); }

void DDX_Text(CDataExchange* dx, int id, unsigned& value)
{
    if (dx->Failed()) return;
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        control->SetWindowText(std::to_string(value));
        return;
    }
    unsigned long v = 0;
    // The upper test matters where unsigned long is wider than unsigned: 4294967296 would
    // otherwise be cut to 0.
    if (!ParseUnsignedText(control->GetWindowText(), v) || v > UINT_MAX) {
        dx->Fail(kParseUInt);
        return;
    }
    value = static_cast<unsigned>(v);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    ExchangeWith<CWnd>(
        dx, id, true, value, [](CWnd& c) { return c.GetWindowText(); },
        [](CWnd& c, const std::string& v) { c.SetWindowText(v); });
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    ExchangeWith<CButton>(
        dx, id, false, value, [](CButton& c) { return c.GetCheck(); }, [](CButton& c, int v) { c.SetCheck(v); });
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed()) return;
    auto* first = dynamic_cast<CButton*>(dx->PrepareCtrl(id));
    if (!first) return;
    // The value is the position among the radio buttons of the group, not a control id. With the
    // second of three checked, saving gives 1; with none checked it gives -1.
    const std::vector<CButton*> group = first->RadioGroup();
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetCheck() == BST_CHECKED) value = static_cast<int>(i);
        return;
    }
    // A value outside the group, such as -1, matches no position and clears all the buttons.
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    ExchangeWith<CComboBox>(
        dx, id, false, index, [](CComboBox& c) { return c.GetCurSel(); }, [](CComboBox& c, int v) { c.SetCurSel(v); });
}

namespace {

void ExchangeComboString(CDataExchange* dx, int id, std::string& value, bool exact)
{
    if (dx->Failed()) return;
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) {
        const int sel = combo->GetCurSel();
        // A drop-list yields the text of its selected item, or an empty text without a selection;
        // the other styles yield their window text, which may be in no item.
        value = combo->IsDropDownList() ? (sel >= 0 ? combo->GetLBText(sel) : std::string()) : combo->GetWindowText();
        return;
    }
    // Both searches begin at the first item and ignore case. The inexact one takes a prefix and
    // selects the item itself, so loading "Re" can pick "Red", and the next save then returns
    // "Red". The exact one only finds the index, so the selection has to be set separately.
    const int found = exact ? combo->FindStringExact(-1, value) : combo->SelectString(-1, value);
    if (exact && found >= 0) combo->SetCurSel(found);
    // A drop-down shows a text that is not in its list as typed.
    if (found < 0 && !combo->IsDropDownList()) combo->CWnd::SetWindowText(value);
}

}  // namespace

void DDX_CBString(CDataExchange* dx, int id, std::string& value) { ExchangeComboString(dx, id, value, false); }
void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value) { ExchangeComboString(dx, id, value, true); }

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    ExchangeWith<CListBox>(
        dx, id, false, index, [](CListBox& c) { return c.GetCurSel(); }, [](CListBox& c, int v) { c.SetCurSel(v); });
}

void DDX_LBString(CDataExchange* dx, int id, std::string& value)
{
    // When loading, a text that is not in the list gives index -1, which clears the selection.
    ExchangeWith<CListBox>(
        dx, id, false, value, [](CListBox& c) { return c.GetCurSel() >= 0 ? c.GetText(c.GetCurSel()) : std::string(); },
        [](CListBox& c, const std::string& v) { c.SetCurSel(c.FindStringExact(-1, v)); });
}

void DDX_Slider(CDataExchange* dx, int id, int& value)
{
    // Access goes through CRangeCtrl, so a control derived from it can be exchanged, and
    // DDX_Scroll can share this code.
    ExchangeWith<CRangeCtrl>(
        dx, id, false, value, [](CRangeCtrl& c) { return c.GetPos(); }, [](CRangeCtrl& c, int v) { c.SetPos(v); });
}

void DDX_Scroll(CDataExchange* dx, int id, int& value) { DDX_Slider(dx, id, value); }

// ---- DDV ----

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum)
{
    if (dx->Failed() || !dx->m_bSaveAndValidate) return;
    // The condition is written as a negation so that a NaN, for which both comparisons are false,
    // fails the check. Both limits are allowed values.
    if (!(value >= minimum && value <= maximum))
        dx->Fail(FormatMessage2(kParseRealRange, FormatDouble(minimum), FormatDouble(maximum)));
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minimum, float maximum)
{
    if (dx->Failed() || !dx->m_bSaveAndValidate) return;
    // The limits are formatted with the same six digits that DDX_Text uses for a float, so the
    // message matches what the field shows.
    if (!(value >= minimum && value <= maximum))
        dx->Fail(FormatMessage2(kParseRealRange, platform::StringFormatC("%.6g", static_cast<double>(minimum)),
                                platform::StringFormatC("%.6g", static_cast<double>(maximum))));
}

void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum)
{
    if (dx->Failed() || !dx->m_bSaveAndValidate) return;
    if (value < minimum || value > maximum)
        dx->Fail(FormatMessage2(kParseIntRange, std::to_string(minimum), std::to_string(maximum)));
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum)
{
    // An int always fits in a long, so the widening loses nothing.
    DDV_MinMaxLong(dx, value, minimum, maximum);
}

void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned minimum, unsigned maximum)
{
    if (dx->Failed() || !dx->m_bSaveAndValidate) return;
    if (value < minimum || value > maximum)
        dx->Fail(FormatMessage2(kParseIntRange, std::to_string(minimum), std::to_string(maximum)));
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int count)
{
    if (dx->Failed()) return;
    if (!dx->m_bSaveAndValidate) {
        // When loading, the limit is given to the edit prepared last, so this call must follow the
        // DDX_Text of the same control. Other control classes are passed over.
        if (auto* edit = dynamic_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl)))
            edit->SetLimitText(count);
        return;
    }
    // size() counts bytes, so a character stored in several bytes uses up more than one of the
    // count.
    if (static_cast<int>(value.size()) > count) dx->Fail(FormatMessage2(kParseStringSize, std::to_string(count)));
}

}  // namespace ui
