#pragma once
// The exports that open a model's variable and parameter dialogs: the
// variable chooser and window, the submodel chooser, the parameter and
// initial-value editor, and the routing of the front end's messages to the
// model's modeless windows. Texts come back in the shared result buffer
// (null on cancel or refusal); a bad model handle gives the neutral result.

#include <cstdint>
#include <string>

#include "platform/threads.h"
#include "simulator/export.h"

KVX_SIMULATOR_API const char* PopupVariablesDialog(int model, const char* name);
KVX_SIMULATOR_API const char* ShowHierarchyOnName(int model, const char* name);
KVX_SIMULATOR_API const char* ShowHierarchy(int model);
KVX_SIMULATOR_API const char* ChooseModelName(int model, const char* name);
KVX_SIMULATOR_API const char* ChooseParsInitsOnName(int model, const char* name);
// Always 0.
KVX_SIMULATOR_API int ShowParsInitsOnName(int model, const char* name);
KVX_SIMULATOR_API int ChooseParsInits(int model);
// 1 when one of the model's visible modeless windows takes the message.
KVX_SIMULATOR_API int ModelCheckForDialogMessage(int model, platform::HWND window, unsigned message,
                                                 platform::WPARAM wParam, platform::LPARAM lParam,
                                                 std::uint32_t time, int x, int y);

// The variable chooser of the plot pages (the model handle must be live):
// on OK the chosen name replaces `name`; 1, else 0.
int ChooseVariableForModel(int model, std::string& name, double** cell, int* rows, int* columns);
