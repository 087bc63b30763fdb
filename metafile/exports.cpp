// The exported interface of the metafile builder: callback registration,
// conversion from the clipboard or a file, and the file dialogs.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "exportguard.h"
#include "metafile/builder.h"
#include "metafile/metafile.h"
#include "metafile/filedialogs.h"
#include "platform/clipboard.h"
#include "platform/draw/metafilewriter.h"
#include "platform/inputfile.h"
#include "platform/messagebox.h"

namespace metafile {

namespace {

constexpr std::size_t kPathBuffer = 16384;
// Larger files are taken for damaged ones rather than read into memory.
constexpr std::size_t kMaxFileBytes = 256 << 20;

char g_path[kPathBuffer];

std::atomic<FileDialogHost*> g_host{nullptr};

void Warn(const std::string& text) { platform::MessageBox(text.c_str(), "error", platform::MB_ICONWARNING); }

// Nothing thrown inside an export crosses the C boundary: it is shown like
// the library's other errors and the export gives its neutral result.
template <class Result, class Body>
Result GuardedExport(Result neutral, Body&& body) noexcept
{
    return kvx::GuardExport(neutral, [](const char* text) { Warn(text); }, std::forward<Body>(body));
}

// The clipboard held open for one export; it is closed again also when an
// error is thrown, so later clipboard use keeps working.
class ClipboardScope {
public:
    ClipboardScope() : open_(platform::OpenClipboard(nullptr)) {}
    ~ClipboardScope() { Close(); }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    bool IsOpen() const { return open_; }
    void Close()
    {
        if (open_) platform::CloseClipboard();
        open_ = false;
    }

private:
    bool open_;
};

// Only a regular file: opening a pipe would wait for a writer for ever.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::string error;
    return platform::ReadRegularFile(path, kMaxFileBytes, bytes, error);
}

// Shows a dialog and keeps the chosen path in the shared path buffer.
const char* RunDialog(const FileDialogRequest& request)
{
    std::string chosen;
    if (!CurrentFileDialogHost().ShowFileDialog(request, chosen) || chosen.empty()) return nullptr;
    std::snprintf(g_path, sizeof g_path, "%s", chosen.c_str());
    return g_path;
}

char* FileDialog(bool save, const char* title, const char* folder, const char* file, const char* filter)
{
    FileDialogRequest request;
    request.save = save;
    request.mustExist = !save;
    request.title = title ? title : "";
    request.initialFolder = folder ? folder : "";
    request.initialFile = file ? file : "";
    // The caller's filter text is left as it is (it may be a literal).
    request.filters = SplitFilter(filter ? filter : "");
    return const_cast<char*>(RunDialog(request));
}

}  // namespace

FileDialogHost::~FileDialogHost() = default;

bool FileDialogHost::ShowFileDialog(const FileDialogRequest&, std::string&) { return false; }

FileDialogHost* SetFileDialogHost(FileDialogHost* host) { return g_host.exchange(host); }

FileDialogHost& CurrentFileDialogHost()
{
    static FileDialogHost fallback;
    FileDialogHost* host = g_host.load();
    return host ? *host : fallback;
}

std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(filter);
    while (std::getline(in, field, '|')) fields.push_back(field);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty()) break;
        pairs.emplace_back(fields[i], fields[i + 1]);
    }
    return pairs;
}

}  // namespace metafile

using namespace metafile;

extern "C" {

RectangleBlock SetRectangleBlock(RectangleBlock f)
{
    return TheCallbacks().rectangle = f;
}
EllipseBlock SetEllipseBlock(EllipseBlock f) { return TheCallbacks().ellipse = f; }
ArcBlock SetArcBlock(ArcBlock f) { return TheCallbacks().arc = f; }
LineBlock SetLineBlock(LineBlock f) { return TheCallbacks().line = f; }
PolylineBlock SetPolylineBlock(PolylineBlock f)
{
    return TheCallbacks().polyline = f;
}
BezierBlock SetBezierBlock(BezierBlock f) { return TheCallbacks().bezier = f; }
DrawStyleBlock SetDrawStyleBlock(DrawStyleBlock f)
{
    return TheCallbacks().style = f;
}
TextBlock SetTextBlock(TextBlock f) { return TheCallbacks().text = f; }
TextBlock2 SetTextBlock2(TextBlock2 f) { return TheCallbacks().text2 = f; }

int MakeMetaFile()
{
    return GuardedExport(0, [&]() -> int {
        ClipboardScope clipboard;
        if (!clipboard.IsOpen()) {
            Warn("Could not open the clipboard");
            return 0;
        }
        std::string bytes;
        if (!platform::GetClipboardData(platform::CF_ENHMETAFILE, bytes)) {
            clipboard.Close();
            Warn("Could not find metafile on the clipboard");
            return 0;
        }
        const int result = ConvertEnhancedMetafile(bytes, nullptr);
        clipboard.Close();
        return result;
    });
}

int MakeMetaFileFromFile()
{
    return GuardedExport(0, [&]() -> int {
        FileDialogRequest request;
        request.title = "Open a metafile from disk";
        request.filters = {{"Meta files (*.emf)", "*.emf"}, {"All files (*.*)", "*.*"}};
        request.mustExist = true;
        const char* path = RunDialog(request);
        if (!path) return 0;
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) {
            Warn(std::string("Could not open the metafile ") + path);
            return 0;
        }
        return ConvertEnhancedMetafile(bytes, path);
    });
}

int HasMetaFileOnClipboard()
{
    return GuardedExport(0, [&]() -> int {
        return platform::IsClipboardFormatAvailable(platform::CF_ENHMETAFILE) ||
                       platform::IsClipboardFormatAvailable(platform::CF_METAFILEPICT) ?
                   1 :
                   0;
    });
}

int CopyMetaFileFromClipboard()
{
    return GuardedExport(0, [&]() -> int {
        ClipboardScope clipboard;
        if (!clipboard.IsOpen()) return 0;
        std::string bytes;
        int result = 0;
        if (platform::GetClipboardData(platform::CF_ENHMETAFILE, bytes)) {
            FileDialogRequest request;
            request.save = true;
            request.title = "Save clipboard contents to metafile";
            request.filters = {{"Enhanced Meta files (*.emf)", "*.emf"}, {"All files (*.*)", "*.*"}};
            if (const char* path = RunDialog(request)) {
                std::string why;
                result = draw::WriteFileBytes(path, bytes, why) ? 1 : 0;
                // The old file is kept; the user is told why the new one is not there.
                if (!result) Warn("Cannot save the metafile: " + why);
            }
        }
        return result;
    });
}

char* FileOpenDialog(const char* title, const char* folder, const char* file,
                                                            const char* filter)
{
    return GuardedExport(static_cast<char*>(nullptr), [&]() -> char* {
        return FileDialog(false, title, folder, file, filter);
    });
}

char* FileSaveDialog(const char* title, const char* folder, const char* file,
                                                            const char* filter)
{
    return GuardedExport(static_cast<char*>(nullptr), [&]() -> char* {
        return FileDialog(true, title, folder, file, filter);
    });
}

}  // extern "C"
