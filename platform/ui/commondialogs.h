#pragma once
// The common dialogs (file open and save, colour, font, print) and popup
// menus behind the chooser host: the person who answers them. The default
// host cancels every dialog and dismisses every menu, so nothing waits;
// tests install a host with scripted answers (platform/ui/scriptedui.h).
// The folder browser is the platform's (platform/uihost.h).

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/drawcontext.h"
#include "platform/ui/export.h"
#include "platform/ui/logfont.h"
#include "platform/ui/uidefs.h"

namespace ui {

class CMenu;
class CWnd;

enum : unsigned {
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
    OFN_EXPLORER = 0x80000,
};
enum : unsigned { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ANYCOLOR = 0x100 };
enum : unsigned { CF_SCREENFONTS = 0x1, CF_EFFECTS = 0x100, CF_INITTOLOGFONTSTRUCT = 0x40 };
enum : unsigned { PD_SELECTION = 0x1, PD_NOSELECTION = 0x4, PD_RETURNDC = 0x100 };

struct FileDialogRequest {
    bool open = true;
    std::string title;
    std::string initialFolder;
    std::string fileName;
    std::string defaultExtension;
    // (description, pattern) pairs of the "|"-separated filter text.
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 1;  // 1-based; the host sets the chosen one
    unsigned flags = 0;
    std::vector<std::string> paths;  // the host's answer
};

struct ColorRequest {
    COLORREF initial = 0;
    COLORREF custom[16] = {};  // in and out
    unsigned flags = 0;
    COLORREF chosen = 0;  // the host's answer
};

struct FontRequest {
    LOGFONT font;  // in and out
    int pointSizeTenths = 0;  // the host's answer is derived from font
    COLORREF colour = 0;  // in and out (with CF_EFFECTS)
    unsigned flags = 0;
};

struct PrintRequest {
    unsigned flags = 0;       // in: PD_NOSELECTION; out: PD_SELECTION when chosen
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
    std::string printerName;  // the host's answer
    std::string outputFile;   // empty: the printer
};

class KVX_UI_API ChooserHost {
public:
    virtual ~ChooserHost();
    // Each returns true with the answer in the request, false when
    // cancelled (the default).
    virtual bool ChooseFile(FileDialogRequest& request);
    virtual bool ChooseColor(ColorRequest& request);
    virtual bool ChooseFont(FontRequest& request);
    virtual bool ChoosePrinter(PrintRequest& request);
    // The command id picked, 0 when the menu is dismissed (the default).
    virtual int TrackMenu(const CMenu& menu, Point at);
};

// Installs a host (null restores the default); returns the previous one, or
// null when the default was installed. The caller keeps ownership.
KVX_UI_API ChooserHost* SetChooserHost(ChooserHost* host);
KVX_UI_API ChooserHost& CurrentChooserHost();

// The pairs of a filter text "Text files (*.txt)|*.txt|All files|*.*||".
KVX_UI_API std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter);
// Tenths of a point of a logical-font height at 96 dpi.
KVX_UI_API int PointSizeTenths(const LOGFONT& font);

class KVX_UI_API CFileDialog {
public:
    CFileDialog(bool open, const std::string& defaultExtension = {}, const std::string& fileName = {},
                unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const std::string& filter = {});
    // IDOK or IDCANCEL. Saving over an existing file with
    // OFN_OVERWRITEPROMPT asks first; "No" lets the person choose again.
    int DoModal();
    FileDialogRequest& Request() { return request_; }
    std::string GetPathName() const { return paths_.empty() ? std::string() : paths_.front(); }
    std::vector<std::string> GetPathNames() const { return paths_; }
    std::string GetFileName() const;
    std::string GetFileExt() const;
    int FilterIndex() const { return request_.filterIndex; }

private:
    FileDialogRequest request_;
    std::vector<std::string> paths_;
};

class KVX_UI_API CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, unsigned flags = 0);
    int DoModal();
    COLORREF GetColor() const { return request_.chosen; }
    COLORREF* CustomColors() { return request_.custom; }

private:
    ColorRequest request_;
};

class KVX_UI_API CFontDialog {
public:
    explicit CFontDialog(const LOGFONT* initial = nullptr, unsigned flags = CF_SCREENFONTS | CF_EFFECTS);
    int DoModal();
    LOGFONT GetCurrentFont() const { return request_.font; }
    std::string GetFaceName() const { return request_.font.FaceName(); }
    int GetSize() const { return request_.pointSizeTenths; }
    COLORREF GetColor() const { return request_.colour; }
    void SetColor(COLORREF colour) { request_.colour = colour; }

private:
    FontRequest request_;
};

class KVX_UI_API CPrintDialog {
public:
    explicit CPrintDialog(unsigned flags = PD_NOSELECTION);
    int DoModal();
    PrintRequest& Request() { return request_; }
    bool PrintSelection() const { return (request_.flags & PD_SELECTION) != 0; }

private:
    PrintRequest request_;
};

}  // namespace ui
