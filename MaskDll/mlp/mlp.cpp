// The multilayer-perceptron plug-in: the block's editor at modelling time,
// the network's run-time functions during simulations. All state lives in
// this module, once per loaded library.

#include "MaskDll/mlp/mlpdialog.h"
#include "MaskDll/mlp/mlpmodel.h"
#include "MaskDll/mlp/mlprun.h"
#include "MaskDll/networkplugin/networkmodule.h"

namespace {

network::NetworkPluginDescription Description()
{
    network::NetworkPluginDescription d;
    d.createModel = [] { return std::make_unique<mlp::MlpNetworkModel>(); };
    d.caption = "Mlp-message";
    d.createEditor = [](network::NetworkEditorModel& model, MaskReadyMessage& ready) -> std::unique_ptr<ui::CDialog> {
        return std::make_unique<mlp::CMlpEditorDialog>(static_cast<mlp::MlpNetworkModel&>(model), ready);
    };
    return d;
}

}  // namespace

KVX_NETWORK_PLUGIN_EXPORTS(Description)

KVX_MASK_EXPORT int MlpInit(double* inarr, int inputs, double* outarr, int outputs, int)
{
    return Guarded(1, [&] { return mlp::MlpInit(Module().Instances(), inarr, inputs, outarr, outputs); });
}

KVX_MASK_EXPORT int MlpRead(double* inarr, int inputs, double* outarr, int outputs, int major)
{
    return Guarded(1, [&] { return mlp::MlpRead(Module().Instances(), inarr, inputs, outarr, outputs, major); });
}
