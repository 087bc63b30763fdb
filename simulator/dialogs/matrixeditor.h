#pragma once
// CMatrixEditor: shows a matrix as a grid of edit fields, one per element,
// and writes the fields back into the caller's storage on OK. In viewer
// mode the fields are read-only and the one button closes.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CMatrixEditor : public ui::CDialog {
public:
    enum Type : int { Real = 0, Integer = 1, Boolean = 2, Text = 3 };
    // The k-th element field (row order) has the id kFirstElementId + kIdStep * k.
    enum : int { kFirstElementId = 123, kIdStep = 4 };
    // Grid geometry in pixels.
    enum : int { kMargin = 10, kCellWidth = 120, kCellHeight = 25, kColumnStep = 125, kRowStep = 30 };

    explicit CMatrixEditor(ui::CWnd* parent = nullptr);
    ~CMatrixEditor() override;

    // Negative counts are taken as 0; a grid too large for pixel
    // coordinates as 0 x 0.
    void SetSize(int rows, int columns);
    // rows x columns doubles in row order, owned by the caller.
    void SetValues(double* values) { values_ = values; }
    // Types outside 0 to 3 are taken as real.
    void SetType(int type);
    void SetViewer() { viewer_ = 1; }

    std::string title;

    // The text an element shows, by type.
    static std::string FormatElement(double value, int type);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    int ElementCount() const;
    void CreateElementFields();
    void PlaceWindowAndButtons();
    // Reads one field into the element; false with the message shown.
    bool ReadElement(int k);

    int rows_ = 1;
    int columns_ = 1;
    double* values_ = nullptr;
    int type_ = Real;
    int viewer_ = 0;
    std::vector<std::unique_ptr<ui::CEdit>> fields_;
};
