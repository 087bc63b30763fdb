#pragma once
// ModelEditor: a modeless window that shows a model's values (the
// parameter editor, the variable window). The model keeps one of each,
// refreshes them when its recorded runs change and closes them with its
// other windows; the dialogs themselves live with the front end's editors.

#include "platform/windows.h"

// Sent to an editor's window to make it re-read the values it shows.
inline constexpr unsigned RefreshValuesMessage = 0x4CA;
// Posted to a model's values-changed window after an experiment is loaded.
inline constexpr unsigned ModelValuesChangedMessage = 0x52D;

class ModelEditor {
public:
    virtual ~ModelEditor() = default;
    virtual platform::HWND GetWindow() const = 0;
    // Re-reads the values shown.
    virtual void RefreshValues() = 0;
    // Destroys the window; the model deletes the object afterwards.
    virtual void Close() = 0;
};
