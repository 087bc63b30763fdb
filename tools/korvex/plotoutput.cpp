#include "tools/korvex/plotoutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <memory>

#include "platform/draw/cairosurface.h"
#include "platform/draw/dc.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/screen.h"
#include "simulator/model/modeldescription.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"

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

// Draws one plot at the given size into the file, by its extension.
bool DrawPlotToFile(int plot, const std::string& file, int width, int height)
{
    PlotSetBounds(plot, 0, 0, width, height);
    const std::string ext = Extension(file);
    bool ok = false;
    // The drawing layer leaves the reason of a failed open or write here.
    errno = 0;
    if (ext == "png") {
        auto dc = draw::CreateImageDC(width, height);
        DrawFromDC(plot, dc.get());
        ok = dc->Raster()->SavePng(file);
    } else if (ext == "pdf" || ext == "svg") {
        std::shared_ptr<draw::CairoSurface> surface = ext == "pdf" ? draw::CreatePdfSurface(file, width, height, 96)
                                                                   : draw::CreateSvgSurface(file, width, height, 96);
        if (surface) {
            auto dc = draw::CreateVectorDC(surface, draw::MetricsFor(width, height, 96), draw::DeviceKind::Printer);
            if (dc) {
                DrawFromDC(plot, dc.get());
                ok = surface->Finish();
            }
        }
    }
    if (!ok) {
        const int error = errno;
        std::fprintf(stderr, "korvex: cannot write the plot \"%s\": %s\n", file.c_str(),
                     error ? std::strerror(error) : "the drawing could not be saved");
    }
    return ok;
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

bool SaveRunPlot(int plotManager, const std::vector<std::string>& names, bool namesAsked,
                 const std::string& modelFile, const std::string& file, int width, int height)
{
    // The experiment's own graph plots, when it has any and no names were
    // asked for, drawn as it specifies them.
    std::vector<int> specified;
    for (int n = 0; !namesAsked; ++n) {
        const int plot = PlotManagerGraphPlotIndex(plotManager, n);
        if (plot < 0) break;
        specified.push_back(plot);
    }
    if (!specified.empty()) {
        PlotManagerAutoScale(plotManager);
        bool ok = true;
        for (std::size_t n = 0; n < specified.size(); ++n)
            ok = DrawPlotToFile(specified[n], NthPlotFile(file, static_cast<int>(n)), width, height) && ok;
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
    const bool ok = DrawPlotToFile(plot, file, width, height);
    PlotManagerClearGraphPlot(plotManager, plot);
    return ok;
}
