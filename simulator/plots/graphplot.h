#pragma once
// GraphPlot: the 2-D graph. Curves drawn against X and Y axes inside a plot
// area, with grid and frame, title, axis labels and values; zoom, pan,
// autoscale and distribution of the curves into bands. The analysis plots
// (Bode, Nyquist, step response, ...) derive from it.

#include <memory>
#include <string>
#include <vector>

#include "simulator/plots/plot.h"

class Axis;
class Curve;
class Grid;
class MarkerPainter;

// A rectangle that keeps itself ordered: a right edge left of the left one
// becomes left + 1, a bottom above the top becomes top + 1.
struct NormalRect {
    int left = 0, top = 50, right = 0, bottom = 50;
    void Assign(int l, int t, int r, int b);
    void Assign(const draw::Rect& r) { Assign(r.left, r.top, r.right, r.bottom); }
    draw::Rect ToRect() const { return draw::Rect{left, top, right, bottom}; }
};

class KVX_SIMULATOR_CLASS GraphPlot : public Plot {
public:
    enum { kTitleFont, kValuesFont, kLabelFont, kVerticalLabelFont };
    // Texts a small plot leaves out, one kind after another, before its
    // plot area shrinks below a third of its width or height. The legend's
    // note of the curves left out stays: without it a name or two would
    // read as all the curves.
    enum ShedText {
        kShedTitle = 1,
        kShedXTitle = 2,
        kShedMoreColumns = 4,  // the Y value columns past the first
        kShedYValues = 8,
        kShedWiderLegend = 16,  // a legend column past the labels' share
        kShedXValues = 32,
        kShortErrors = 64,  // an axis's error message shortened to "Error"
        kShedErrors = 128,  // an axis's error message
    };

    explicit GraphPlot(PlotManager* owner);
    GraphPlot(PlotManager* owner, const draw::Rect& rect);
    ~GraphPlot() override;

    // Plot.
    void SetBounds(int left, int top, int right, int bottom) override;
    void SetRect(const draw::Rect& r) override;
    void SetBackgroundColor(draw::COLORREF c) override;
    void DrawLastPoints(int n, draw::DeviceContext& dc) override;
    int DistributeCurves() override;
    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void DrawNewPoints(draw::DeviceContext& dc) override;
    void AutoScale() override;
    void ReadDefaults() override;
    void WriteDefaults() override;
    int Write(PlotTextWriter& out, double version) override;
    int Read(PlotTextReader& in, double version) override;
    void Describe(std::vector<std::string>& lines) override;

    // Places title and axis texts around the area and fits the area to them;
    // texts are drawn only when the draw-texts flag is set.
    virtual void Layout(draw::Rect& area, draw::DeviceContext& target, const draw::DeviceContext* reference);
    void ComputeLayout(draw::DeviceContext& target, const draw::DeviceContext* reference, draw::Rect& out);

    virtual const draw::Rect& GetPlotArea() const { return plotArea; }
    void SetPlotArea(const draw::Rect& r) { plotArea = r; }
    virtual bool IsInPlotArea(draw::Point p) const;

    // Curves. AddCurve gives the new curve's id (0 when the only curve still
    // lacks Y data, -1 when the X variable cannot be passed on).
    virtual int AddCurve();
    Curve* GetCurve(int id) const;
    Curve* GetCurveAt(int position) const;
    int IndexOfCurve(int id) const;
    virtual const std::vector<Curve*>& GetCurves() const { return curves; }
    virtual Curve* GetFirstCurve() const;
    int GetFirstCurveIndex() const;
    int FindCurveByVariable(const std::string& name) const;
    Axis* GetCurveXAxis(int id) const;
    Axis* GetCurveYAxis(int id) const;
    void DeleteCurveById(int id);
    void DeleteCurve(Curve* curve);
    int MoveCurveUp(int id);
    int MoveCurveDown(int id);
    virtual void SetXVariable(int id, const std::string& name, double* live);
    virtual void SetYVariable(int id, const std::string& name, double* live);
    virtual void SetZVariable(int id, const std::string& name, double* live);
    void SetXAxis(Axis* axis);
    void SetYAxis(Axis* axis);
    void SetZAxis(Axis* axis);
    // The graph under the point: the plot itself, or a half of a Bode plot.
    virtual GraphPlot* AsGraphPlot(draw::Point) { return this; }

    // Colours, fonts, flags.
    virtual void SetPlotBackgroundColor(draw::COLORREF c);
    draw::COLORREF GetPlotBackgroundColor() const { return plotAreaColor; }
    virtual void SetTitleFont(const draw::LOGFONT& font, draw::COLORREF color);
    virtual void SetValuesFont(const draw::LOGFONT& font, draw::COLORREF color);
    virtual void SetLabelFont(const draw::LOGFONT& font, draw::COLORREF color);
    const draw::LOGFONT& FontDescription(int which) const { return fontDescriptions[which]; }
    virtual void SetTitlePosition(int p) { titlePosition = p < 0 ? 0 : (p > 2 ? 2 : p); }
    int GetTitlePosition() const { return titlePosition; }
    virtual void SetShowXValues(int flag) { showXValues = flag; }
    int GetShowXValues() const { return showXValues; }
    virtual void SetSharedYAxis(int flag) { sharedY = flag; }
    int GetSharedYAxis() const { return sharedY; }
    int GetSharedXAxis() const { return sharedX; }
    virtual void SetUse3DLook(int flag);
    int GetUse3DLook() const;
    void SetXLinear(int flag);
    void SetYLinear(int flag);
    void SetZLinear(int flag);
    int GetXLinear() const;
    int GetYLinear() const;
    int GetZLinear() const;
    Grid& GetGrid() { return *grid; }
    const std::vector<Axis*>& XAxes() const { return xAxes; }
    const std::vector<Axis*>& YAxes() const { return yAxes; }
    const std::vector<Axis*>& ZAxes() const { return zAxes; }
    draw::COLORREF titleColor = 0, valuesColor = 0, labelColor = 0;

    // Drawing pieces and hit tests.
    virtual void DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference);
    void DrawCurves(draw::DeviceContext& dc);
    // The sample nearest to the point (-1 when none), its pixel, curve id
    // and run.
    int FindClosestPoint(draw::Point p, draw::Point& pixel, int& curveId, int& run) const;
    int GetCurvePoint(int run, int position, int sample, draw::Point& pixel) const;

    // Scaling and zoom.
    virtual void ZoomInArea(const draw::Rect& selection);
    virtual void ZoomOut();
    virtual void UndoZoomOut(draw::Point p);
    virtual void ZoomNormal();
    void Pan(int dx, int dy);
    NormalRect* CreateDragRect();
    void DeleteDragRect();

protected:
    // Makes the painter keep labels off what the graph itself draws inside
    // the plot area: every curve's lines and the zero lines.
    void KeepLabelsOffGraph(MarkerPainter& painter) const;
    Axis* NewAxis(const std::string& label, const char* linearKey);
    void DeleteUnusedAxes(std::vector<Axis*>& axes);
    Axis* SharedYAxis() const;
    void ResetPlotArea();
    void DeleteFonts();
    void CreateFont(int which, const draw::LOGFONT& description);
    void ReadFonts();
    void WriteFonts();

    int drawTexts = 1;
    // The texts left out so that the plot area keeps its least size, as
    // ShedText flags; the same in the measuring and the drawing pass.
    int shedTexts = 0;
    // Whether the last layout found no room for an area inside its texts.
    bool textsOverflow = false;
    draw::Rect plotArea{0, 0, 200, 100};
    int nextCurveId = 0;
    std::vector<Curve*> curves;
    std::unique_ptr<NormalRect> dragRect;
    draw::COLORREF plotAreaColor = 0xFFFFFF;
    std::unique_ptr<Grid> grid;
    draw::LOGFONT fontDescriptions[4];
    draw::HGDIOBJ fonts[4];
    int titlePosition = 1;
    int sharedX = 1;
    int sharedY = 1;
    int sharedZ = 0;
    std::vector<Axis*> xAxes, yAxes, zAxes;
    int showXValues = 1;

private:
    void Construct();
    void CreateDefaultAxes();
    void BindOwnAxis(int id, const std::string& name, double* live, bool z);
    // The X axis's title: measured where XTexts leaves it room under the
    // values, drawn by DrawXTitle clear of the legend that YTexts places.
    struct XTitle {
        std::string text;
        draw::Size size;
        int top = 0;
    };
    void XTexts(const draw::Rect& A, draw::DeviceContext& dc, const draw::DeviceContext& ref, int& left, int& right,
                int& bottom, XTitle& title);
    // `legend` gets the box of every name and note drawn beside the plot
    // area, colour mark included.
    void YTexts(draw::DeviceContext& dc, const draw::DeviceContext& ref, int& left, int& right, int& top,
                int& bottom, std::vector<draw::Rect>& legend);
    // False where the title has no place 3 pixels clear of the legend.
    bool DrawXTitle(draw::DeviceContext& dc, const draw::DeviceContext& ref, const XTitle& title,
                    const std::vector<draw::Rect>& legend);
};
