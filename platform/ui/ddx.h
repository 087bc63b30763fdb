#pragma once
// Data exchange between a dialog's members and its controls, with the
// framework's validation messages word for word. Numbers are written and
// read in the "C" locale: doubles with 15 significant digits ("%.15g"),
// floats with 6. A text that is not a whole number of the member's kind
// (also "inf", "nan", hexadecimal and out-of-range texts) is refused.
//
// A refusal shows its message (caption: the application title, OK button,
// exclamation icon), gives the field the focus, selects an edit's text and
// marks the exchange failed; the exchanges after it do nothing.

#include <cstdint>
#include <string>

#include "platform/ui/export.h"

namespace ui {

class CDialog;
class CWnd;

// The framework's messages.
inline constexpr char kParseInt[] = "Please enter an integer.";
inline constexpr char kParseReal[] = "Please enter a number.";
inline constexpr char kParseIntRange[] = "Please enter an integer between %1 and %2.";
inline constexpr char kParseRealRange[] = "Please enter a number between %1 and %2.";
inline constexpr char kParseStringSize[] = "Please enter no more than %1 characters.";
inline constexpr char kParseUInt[] = "Please enter a positive integer.";
inline constexpr char kParseRadioButton[] = "Please select a button.";

// The caption of the layer's own message boxes ("Korvex" unless set).
KVX_UI_API std::string AppTitle();
KVX_UI_API void SetAppTitle(const std::string& title);
// A message box with the application title as caption.
KVX_UI_API int AppMessageBox(const std::string& text, unsigned style);
// Replaces %1 and %2.
KVX_UI_API std::string FormatMessage2(const std::string& pattern, const std::string& one, const std::string& two = {});

class KVX_UI_API CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // The control with that id, remembered as the field a refusal focuses;
    // null when the dialog has none.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // Shows the message (when not empty) and fails the exchange.
    void Fail(const std::string& message = {});
    bool Failed() const { return failed_; }

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;

private:
    bool failed_ = false;
};

KVX_UI_API void DDX_Text(CDataExchange* dx, int id, double& value);
KVX_UI_API void DDX_Text(CDataExchange* dx, int id, float& value);
KVX_UI_API void DDX_Text(CDataExchange* dx, int id, int& value);
KVX_UI_API void DDX_Text(CDataExchange* dx, int id, long& value);
KVX_UI_API void DDX_Text(CDataExchange* dx, int id, unsigned& value);
KVX_UI_API void DDX_Text(CDataExchange* dx, int id, std::string& value);
KVX_UI_API void DDX_Check(CDataExchange* dx, int id, int& value);
// value: index of the checked button of the radio group that starts at id
// (-1 when none).
KVX_UI_API void DDX_Radio(CDataExchange* dx, int id, int& value);
KVX_UI_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
KVX_UI_API void DDX_CBString(CDataExchange* dx, int id, std::string& value);
KVX_UI_API void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value);
KVX_UI_API void DDX_LBIndex(CDataExchange* dx, int id, int& index);
KVX_UI_API void DDX_LBString(CDataExchange* dx, int id, std::string& value);
KVX_UI_API void DDX_Slider(CDataExchange* dx, int id, int& value);
KVX_UI_API void DDX_Scroll(CDataExchange* dx, int id, int& value);

// Range checks, on saving only, of the value of the last exchanged field.
KVX_UI_API void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum);
KVX_UI_API void DDV_MinMaxFloat(CDataExchange* dx, float value, float minimum, float maximum);
KVX_UI_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
KVX_UI_API void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum);
KVX_UI_API void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned minimum, unsigned maximum);
// On loading it sets the edit's limit; on saving it refuses a longer text.
KVX_UI_API void DDV_MaxChars(CDataExchange* dx, const std::string& value, int count);

// The parsers behind DDX_Text, for callers that read texts themselves.
KVX_UI_API bool ParseDoubleText(const std::string& text, double& value);
KVX_UI_API bool ParseLongText(const std::string& text, long& value);
KVX_UI_API bool ParseUnsignedText(const std::string& text, unsigned long& value);
// "%.15g" in the "C" locale.
KVX_UI_API std::string FormatDouble(double value);

}  // namespace ui
