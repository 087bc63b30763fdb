// The one numerical-values dialog of the library.
#include "simulator/plots/numericalvalues.h"

#include <utility>

#include "simulator/dialogs/numvaluesdialog.h"

namespace {

NumericalValuesFactory& Factory()
{
    // Built on the first call, so the factory can be replaced even while other static objects are
    // still being constructed.
    static NumericalValuesFactory factory = CreateNumValuesDialog;
    return factory;
}

// Never destroyed, as the sheet of the plot properties: the library's end
// destroys the dialog through DestroyNumericalValuesDialog.
std::unique_ptr<NumericalValuesView>& Current()
{
    static auto* view = new std::unique_ptr<NumericalValuesView>;
    return *view;
}

}  // namespace

NumericalValuesView::~NumericalValuesView() = default;

NumericalValuesFactory SetNumericalValuesFactory(NumericalValuesFactory factory)
{
    NumericalValuesFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

NumericalValuesView* CurrentNumericalValues() { return Current().get(); }

NumericalValuesView* ShowNumericalValues(Plot* plot, platform::HWND window)
{
    std::unique_ptr<NumericalValuesView>& current = Current();
    // A hidden dialog is not reused, even for the same plot and window: it falls through and is
    // replaced.
    if (current && current->IsVisible() && current->GetPlot() == plot && current->GetPlotWindow() == window) {
        current->Show();
        return current.get();
    }
    bool keep = false;
    platform::Rect place;
    if (current) {
        if (current->IsVisible()) {
            // The place has to be read before the reset below destroys the window that knows it. A
            // hidden dialog hands on no place.
            place = current->GetScreenRect();
            keep = true;
        }
        // The old dialog goes before the new one is made, so two never exist at once. With an
        // empty factory, or one that returns null, no dialog is left.
        current.reset();
    }
    if (!Factory()) return nullptr;
    current = Factory()(plot, window);
    if (!current) return nullptr;
    // Placed before Show, so the new window does not appear elsewhere first and then jump.
    if (keep) current->SetScreenRect(place);
    current->Show();
    return current.get();
}

NumericalValuesView* VisibleNumericalValuesOf(const Plot* plot)
{
    NumericalValuesView* view = Current().get();
    return view && view->IsVisible() && view->GetPlot() == plot ? view : nullptr;
}

void RefreshNumericalValuesCross(const Plot* plot)
{
    if (NumericalValuesView* view = VisibleNumericalValuesOf(plot)) view->RedrawCross();
}

void RefreshShownNumericalValuesCross()
{
    NumericalValuesView* view = Current().get();
    if (view && view->IsVisible()) view->RedrawCross();
}

void DestroyNumericalValues() { Current().reset(); }

void ForgetNumericalValuesOf(const Plot* plot)
{
    // Unlike VisibleNumericalValuesOf this also matches a hidden dialog, which would otherwise
    // keep pointing to a destroyed plot.
    if (Current() && Current()->GetPlot() == plot) Current().reset();
}
