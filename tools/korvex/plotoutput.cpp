#include "tools/korvex/plotoutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/draw/cairosurface.h"
#include "platform/draw/dc.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/screen.h"
#include "simulator/model/modeldescription.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "tools/korvex/outputtarget.h"

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;

std::string Extension(const std::string& file)
{
    const auto dot = file.find_last_of('.');
    const auto slash = file.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = file.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool ParseSide(const char* first, const char* last, int& value)
{
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last && value >= kMinSide && value <= kMaxSide;
}

}  // namespace

bool ParsePlotSize(const char* text, int& width, int& height)
{
    const std::string s = text ? text : "";
    const auto x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseSide(s.data(), s.data() + x, width) && ParseSide(s.data() + x + 1, s.data() + s.size(), height);
}

bool IsPlotFileName(const std::string& file)
{
    const std::string ext = Extension(file);
    return ext == "png" || ext == "pdf" || ext == "svg";
}

namespace {

// What the drawing layer writes to a file name goes through a pipe to a
// thread that writes it to the output's stream, every write checked: the
// drawing layer does not report every failed write of its own (a PDF on a
// full disk is left short without a word).
class CheckedPipe {
public:
    explicit CheckedPipe(std::FILE* out)
    {
        if (::pipe2(fds_, O_CLOEXEC) != 0) return;
        try {
            reader_ = std::thread([this, out] { Copy(out); });
        } catch (const std::exception&) {
            Close();
        }
    }
    ~CheckedPipe() { Finish(); }
    CheckedPipe(const CheckedPipe&) = delete;
    CheckedPipe& operator=(const CheckedPipe&) = delete;

    // The name the drawing layer writes to; empty when there is no pipe.
    std::string Path() const { return reader_.joinable() ? "/proc/self/fd/" + std::to_string(fds_[1]) : ""; }
    // Waits for the copy to end; errno of the first failed write, or 0.
    int Finish()
    {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
        if (reader_.joinable()) reader_.join();
        Close();
        return error_;
    }

private:
    void Copy(std::FILE* out)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // After a failure the rest is read and dropped, so the writer
            // never waits on a full pipe.
            errno = 0;
            if (!error_ && std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
                error_ = errno ? errno : EIO;
        }
    }
    void Close()
    {
        for (int& fd : fds_) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }

    int fds_[2] = {-1, -1};
    std::thread reader_;
    int error_ = 0;
};

// Draws one plot at the given size into the file, by its extension: into
// a temporary file beside it that replaces it once complete (a device or
// FIFO is written directly).
bool DrawPlotToFile(int plot, const std::string& file, int width, int height, std::FILE* standardOutput)
{
    PlotSetBounds(plot, 0, 0, width, height);
    const std::string ext = Extension(file);
    OutputTarget target;
    std::string why;
    if (!target.Open(file, standardOutput, why, "the plot")) {
        std::fprintf(stderr, "korvex: %s\n", why.c_str());
        return false;
    }
    CheckedPipe pipe(target.Stream());
    const std::string written = pipe.Path().empty() ? target.WrittenPath() : pipe.Path();
    bool ok = false;
    // The drawing layer leaves the reason of a failed open or write here.
    errno = 0;
    if (ext == "png") {
        auto dc = draw::CreateImageDC(width, height);
        DrawFromDC(plot, dc.get());
        ok = dc->Raster()->SavePng(written);
    } else if (ext == "pdf" || ext == "svg") {
        std::shared_ptr<draw::CairoSurface> surface = ext == "pdf" ? draw::CreatePdfSurface(written, width, height, 96)
                                                                   : draw::CreateSvgSurface(written, width, height, 96);
        if (surface) {
            auto dc = draw::CreateVectorDC(surface, draw::MetricsFor(width, height, 96), draw::DeviceKind::Printer);
            if (dc) {
                DrawFromDC(plot, dc.get());
                ok = surface->Finish();
            }
        }
    }
    int error = errno;
    if (const int copyError = pipe.Finish()) {
        ok = false;
        error = copyError;
    }
    if (!ok) {
        std::fprintf(stderr, "korvex: cannot write the plot \"%s\": %s\n", file.c_str(),
                     error ? std::strerror(error) : "the drawing could not be saved");
        return false;
    }
    if (!target.Close(why)) {
        std::fprintf(stderr, "korvex: %s\n", why.c_str());
        return false;
    }
    return true;
}

// The file of the n-th plot (from 0): the given name for the first, the
// name with "-2", "-3", ... before its extension for the others.
std::string NthPlotFile(const std::string& file, int n)
{
    if (n == 0) return file;
    const std::size_t dot = file.find_last_of('.');
    return file.substr(0, dot) + "-" + std::to_string(n + 1) + file.substr(dot);
}

}  // namespace

bool ChoosePlotNames(int model, const std::vector<std::string>& asked, const std::vector<std::string>& recorded,
                     std::vector<std::string>& names)
{
    names.clear();
    if (!asked.empty()) {
        for (const std::string& name : asked)
            if (std::find(recorded.begin(), recorded.end(), name) == recorded.end()) {
                std::string list;
                for (const std::string& r : recorded) list += (list.empty() ? "" : ", ") + r;
                std::fprintf(stderr, "korvex: --plot-vars: the run records no variable \"%s\" (it records: %s)\n",
                             name.c_str(), list.c_str());
                return false;
            }
        names = asked;
        return true;
    }
    ModelDescription description;
    GetModelDescription(model, &description);
    for (const char kind : {'V', 's'}) {
        for (const DeclaredVariable& v : description.variables)
            if (v.kind == kind && std::find(recorded.begin(), recorded.end(), v.name) != recorded.end())
                names.push_back(v.name);
        if (!names.empty()) return true;
    }
    names = recorded;
    return true;
}

namespace {

// The experiment's own graph plots, when it has any and no names were asked
// for.
std::vector<int> SpecifiedPlots(int plotManager, bool namesAsked)
{
    std::vector<int> specified;
    for (int n = 0; !namesAsked; ++n) {
        const int plot = PlotManagerGraphPlotIndex(plotManager, n);
        if (plot < 0) break;
        specified.push_back(plot);
    }
    return specified;
}

}  // namespace

std::vector<std::string> PlotFiles(int plotManager, bool namesAsked, const std::string& file)
{
    const std::size_t plots = std::max<std::size_t>(1, SpecifiedPlots(plotManager, namesAsked).size());
    std::vector<std::string> files;
    for (std::size_t n = 0; n < plots; ++n) files.push_back(NthPlotFile(file, static_cast<int>(n)));
    return files;
}

bool SaveRunPlot(int plotManager, const std::vector<std::string>& names, bool namesAsked,
                 const std::string& modelFile, const std::string& file, int width, int height,
                 std::FILE* standardOutput)
{
    // The experiment's plots are drawn as it specifies them.
    const std::vector<int> specified = SpecifiedPlots(plotManager, namesAsked);
    if (!specified.empty()) {
        PlotManagerAutoScale(plotManager);
        bool ok = true;
        for (std::size_t n = 0; n < specified.size(); ++n)
            ok = DrawPlotToFile(specified[n], NthPlotFile(file, static_cast<int>(n)), width, height,
                                n == 0 ? standardOutput : nullptr) &&
                 ok;
        return ok;
    }

    const int plot = PlotManagerCreateGraphPlot(plotManager);
    if (plot < 0) {
        std::fprintf(stderr, "korvex: cannot create the plot\n");
        return false;
    }
    SetPlotTitle(plot, std::filesystem::path(modelFile).stem().string().c_str());
    int first = -1;
    for (const std::string& name : names) {
        const int curve = PlotAddCurve(plot);
        if (curve < 0) continue;
        if (first < 0) first = curve;
        PlotSetCurveYVariable(plot, curve, name.c_str(), nullptr);
    }
    if (first < 0) first = PlotAddCurve(plot);
    PlotSetCurveXVariable(plot, first, "time", nullptr);
    PlotSetCurveXAxisScaling(plot, first, Axis::ClipToBounds);
    // One Y axis for all curves, fitted to all of them.
    PlotSetSharedYAxis(plot, 1);
    PlotManagerAutoScale(plotManager);
    const bool ok = DrawPlotToFile(plot, file, width, height, standardOutput);
    PlotManagerClearGraphPlot(plotManager, plot);
    return ok;
}
