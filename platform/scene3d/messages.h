#pragma once
// The three process-wide channels through which the 3D scene reports
// messages, errors and warnings. By default each shows a topmost message
// box; a model bound to its simulator points them at its message log.

#include "platform/scene3d/export.h"

namespace scene3d {

using MessageCallback = void (*)(const char* text);

// Null texts count as empty.
KVX_SCENE3D_API void D3DPlotMessage(const char* text);
KVX_SCENE3D_API void D3DPlotErrorMessage(const char* text);
KVX_SCENE3D_API void D3DPlotWarningMessage(const char* text);

// Null restores the default message box.
KVX_SCENE3D_API void SetD3DPlotMessageCallback(MessageCallback callback);
KVX_SCENE3D_API void SetD3DPlotErrorMessageCallback(MessageCallback callback);
KVX_SCENE3D_API void SetD3DPlotWarningMessageCallback(MessageCallback callback);

}  // namespace scene3d
