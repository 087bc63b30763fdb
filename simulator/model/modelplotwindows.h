#pragma once
// The model's operations on the windows of its 2-D plots. Each holds the
// global simulation lock while it hands the request to the plot, so that a
// run step cannot change the recorded data being drawn or copied; when the
// lock cannot be had in time nothing happens and the answer is 0.

#include "platform/draw/dc.h"
#include "simulator/export.h"

class Model;

namespace modelplots {

// How long each kind of request waits for a run step to finish: moving a
// plot follows the mouse, files and the clipboard may wait for a slow step.
inline constexpr int kMoveLockWaitMs = 500;
inline constexpr int kOutputLockWaitMs = 5000;

enum class MetafileFormat { OldStyle, Enhanced };

// Only while the model is idle (a running model keeps its windows).
KVX_SIMULATOR_CLASS int RegisterPlotWindow(Model& model, int plot, platform::HWND window);
KVX_SIMULATOR_CLASS int SetPlotBounds(int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_CLASS int MovePlot(int plot, int dx, int dy);
// The file-name dialog is shown when fileName is null or empty.
KVX_SIMULATOR_CLASS int SavePlotMetafile(int plot, draw::DeviceContext* dc, const char* fileName,
                                         MetafileFormat format);
KVX_SIMULATOR_CLASS int SavePlotMetafileFromWindow(int plot, platform::HWND window, const char* fileName,
                                                   MetafileFormat format);
KVX_SIMULATOR_CLASS int CopyPlotToClipboard(int plot, draw::DeviceContext* dc);
KVX_SIMULATOR_CLASS int CopyPlotToClipboardFromWindow(int plot, platform::HWND window);

}  // namespace modelplots
