// The B-spline network plug-in: the block's editor at modelling time, the
// network's run-time functions during simulations. All state lives in this
// module, once per loaded library.

#include "MaskDll/bspline/bsplinedialog.h"
#include "MaskDll/bspline/bsplinemodel.h"
#include "MaskDll/bspline/bsplinerun.h"
#include "MaskDll/networkplugin/networkmodule.h"

namespace {

network::NetworkPluginDescription Description()
{
    network::NetworkPluginDescription d;
    d.createModel = [] { return std::make_unique<bspline::BSplineNetworkModel>(); };
    d.caption = "BSpline Message";
    d.createEditor = [](network::NetworkEditorModel& model, MaskReadyMessage& ready) -> std::unique_ptr<ui::CDialog> {
        return std::make_unique<bspline::CBSplineEditorDialog>(static_cast<bspline::BSplineNetworkModel&>(model), ready);
    };
    return d;
}

}  // namespace

KVX_NETWORK_PLUGIN_EXPORTS(Description)

// The same start and end of a run under the names the engine calls when it
// loads and unloads the library.
KVX_MASK_EXPORT int Initialize() { return InitializeRun(); }
KVX_MASK_EXPORT int Terminate() { return TerminateRun(); }

KVX_MASK_EXPORT int BSplineInit(double* inarr, int inputs, double* outarr, int outputs, int)
{
    return Guarded(1, [&] { return bspline::BSplineInit(Module().Instances(), inarr, inputs, outarr, outputs); });
}

KVX_MASK_EXPORT int BSplineRead(double* inarr, int inputs, double* outarr, int outputs, int major)
{
    return Guarded(1,
                   [&] { return bspline::BSplineRead(Module().Instances(), inarr, inputs, outarr, outputs, major); });
}

KVX_MASK_EXPORT int SetBSplineName(double* inarr, int inputs, double*, int, int)
{
    return Guarded(1, [&] { return bspline::SetBSplineName(Module().Instances(), inarr, inputs); });
}

KVX_MASK_EXPORT int BSplineSetInputSelectsUpdate(double* inarr, int inputs, double*, int, int)
{
    return Guarded(1, [&] { return bspline::BSplineSetInputSelectsUpdate(Module().Instances(), inarr, inputs); });
}
