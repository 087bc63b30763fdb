// A library that opens the dialog layer on first use (korvex_lazy_link), as
// the main library does: its classes derive from the layer's, and objects
// and type information cross the boundary in both directions.

#include "platform/ui/tests/lazy/probe.h"

#include <string>
#include <typeinfo>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace uiprobe {

constexpr int kLayersEdit = 10;
constexpr int kOwnEdit = 11;

// An edit of this library.
class ProbeEdit : public ui::CEdit {};

// A dialog of this library whose one declared control the layer makes.
class ProbeDialog : public ui::CDialog {
public:
    ProbeDialog() : CDialog(900)
    {
        SetCaption("Probe");
        SetSize(120, 40);
        Declare(ui::ControlKind::Edit, kLayersEdit, "made by the layer", {0, 0, 100, 12});
    }
    bool initialised = false;

protected:
    bool OnInitDialog() override
    {
        initialised = true;
        return CDialog::OnInitDialog();
    }
};

}  // namespace uiprobe

UiProbeFindings UiProbeCrossTheBoundary()
{
    using namespace uiprobe;
    UiProbeFindings found;
    ProbeDialog dialog;
    if (!dialog.Create()) return found;
    found.layerCallsDerivedDialog = dialog.initialised;

    ui::CWnd* made = dialog.GetDlgItem(kLayersEdit);
    auto* edit = dynamic_cast<ui::CEdit*>(made);
    found.castToItsClass = made && edit == made;
    found.castToBaseClass = edit && dynamic_cast<ui::CWnd*>(edit) == made;
    found.castToOtherClassFails = made && !dynamic_cast<ui::CButton*>(made);
    if (made) {
        const std::type_info& layers = typeid(*made);
        const std::type_info& ours = typeid(ui::CEdit);
        found.typeidMatchesBothWays = layers == ours && ours == layers && typeid(*made) != typeid(ui::CButton) &&
                                      std::string(layers.name()) == ours.name();
        found.typeInformationIsACopy = &layers != &ours;
    }

    {
        ProbeEdit own;
        const std::string text = "typed here";
        if (own.CreateWnd(ui::kEditClass, text, platform::WS_CHILD, {0, 14, 100, 26}, &dialog, kOwnEdit)) {
            own.SetSel(-1, 0);  // no selection, the caret at the end
            dialog.GotoDlgCtrl(&own);
            int start = -1, end = -1;
            own.GetSel(start, end);
            found.layerCastsDerivedControl = start == 0 && end == static_cast<int>(text.size());
        }
        ui::CWnd* asWindow = &own;
        found.derivedCastsUpAndDown = dynamic_cast<ProbeEdit*>(asWindow) == &own &&
                                      dynamic_cast<ui::CEdit*>(asWindow) == &own &&
                                      typeid(*asWindow) == typeid(ProbeEdit) && typeid(*asWindow) != typeid(ui::CEdit);
        own.DestroyWindow();
    }
    dialog.DestroyWindow();
    return found;
}

namespace {
std::string opened;
}  // namespace

extern "C" __attribute__((visibility("hidden"))) void kvx_lazy_opened(const char* library)
{
    opened += library;
    opened += ';';
}

const char* UiProbeOpenedLibraries() { return opened.c_str(); }
