// The modeless editors of a linear-system model (state space, transfer
// function, zeros and poles), at most one of each. They open filled with
// the selected system while the model is idle, read-only for the computed
// loop functions, and close unapplied when the selection changes.
#include <vector>

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/linearsystems/linearsystemmodel.h"

namespace {

// A null, dataless or empty matrix gives the default 0 x 0 result. The values are copied as one
// block of rows * cols elements, with the product widened to size_t before it is formed.
editortexts::Matrix ToText(const CMatrix* m)
{
    editortexts::Matrix out;
    if (!m || !m->data || m->rows <= 0 || m->cols <= 0) return out;
    out.rows = m->rows;
    out.cols = m->cols;
    out.values.assign(m->data, m->data + static_cast<std::size_t>(m->rows) * m->cols);
    return out;
}

// The coefficients from the first non-zero one on; only zeros keep the
// last.
std::vector<double> WithoutLeadingZeros(const std::vector<double>& c)
{
    // The test on first + 1 stops at the last element: 0 0 3 1 becomes 3 1, 0 0 becomes a single
    // 0, and an empty list stays empty.
    std::size_t first = 0;
    while (first + 1 < c.size() && c[first] == 0.0) ++first;
    return std::vector<double>(c.begin() + static_cast<std::ptrdiff_t>(first), c.end());
}

// Copies the roots by value, so the editor holds no pointers into the system's list. A null list
// gives no roots and null entries are skipped.
std::vector<Complex> Roots(MyCArray<Complex*>* list)
{
    std::vector<Complex> out;
    if (!list) return out;
    for (int i = 0; i < list->GetSize(); ++i)
        if (const Complex* c = (*list)[i]) out.push_back(*c);
    return out;
}

// Shows a new editor and hands it to the model's slot.
template <class Editor>
bool Show(std::unique_ptr<Editor>& slot, std::unique_ptr<Editor> editor, platform::HWND window, unsigned message)
{
    // The notification target is set before Create. The slot takes the editor only once its window
    // exists; on failure the editor is destroyed on return and the slot keeps what it had.
    editor->SetNotify(window, message);
    if (!editor->Create()) return false;
    editor->ShowWindow(true);
    slot = std::move(editor);
    return true;
}

// Leaves the slot empty whatever Apply does. Apply comes first, while the editor still has its
// window, and the window is destroyed before the object that belongs to it.
template <class Editor>
void Close(std::unique_ptr<Editor>& editor, int apply)
{
    if (!editor) return;
    if (apply) editor->Apply();
    editor->DestroyWindow();
    editor.reset();
}

}  // namespace

// The common way in for the three dialogs; open builds the one asked for. The lock object lives
// until the return, so it also spans the callback's reading of the system. The callbacks
// dereference the selected system unchecked and rely on the test made here. The result is 0 when
// the model is not idle, nothing is selected or the window cannot be created.
int LinearSystemModel::OpenEditor(const std::function<bool(bool readOnly)>& open)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;
    // The range test needs the enumerators from LoopTransfer to CommandResponse to stay contiguous
    // and to hold only computed functions.
    const bool readOnly = selected >= LoopTransfer && selected <= CommandResponse;
    if (!GetSelectedLinearSystem()) return 0;
    // Comes after the checks, so a refused request leaves open editors alone. A granted one drops
    // unapplied edits in all three kinds, not just the kind being opened.
    CloseEditors(0);
    return open(readOnly) ? 1 : 0;
}

int LinearSystemModel::ABCDEditDialog(platform::HWND window, unsigned message)
{
    return OpenEditor([&](bool readOnly) {
        LinearSystem& s = *GetSelectedLinearSystem();
        const editortexts::Matrix m[4] = {ToText(s.GetA()), ToText(s.GetB()), ToText(s.GetC()), ToText(s.GetD())};
        auto editor = std::make_unique<CABCDEditorDialog>(*this);
        editor->Setup(m, readOnly, IsPlantDiscrete(), GetProposedSampleTime());
        return Show(abcdEditor, std::move(editor), window, message);
    });
}

int LinearSystemModel::TransferFunctionEditDialog(platform::HWND window, unsigned message)
{
    return OpenEditor([&](bool readOnly) {
        LinearSystem& s = *GetSelectedLinearSystem();
        std::vector<double> num, den;
        // A polynomial of order 2 has three coefficients, hence order + 1 places in both arrays. A
        // negative order leaves both lists empty.
        const int order = s.GetOrder(1);
        if (order >= 0) {
            num.assign(order + 1, 0.0);
            den.assign(order + 1, 0.0);
            if (s.GetTransferPolynoms(num.data(), den.data())) {
                num = WithoutLeadingZeros(num);
                den = WithoutLeadingZeros(den);
            } else {
                // The arrays were filled with zeros beforehand; clearing them keeps the editor
                // from showing those as coefficients.
                num.clear();
                den.clear();
            }
        }
        auto editor = std::make_unique<CTransferFunctionEditorDialog>(*this);
        editor->Setup(num, den, readOnly, IsPlantDiscrete(), GetProposedSampleTime());
        return Show(transferEditor, std::move(editor), window, message);
    });
}

int LinearSystemModel::ZerosPolesEditDialog(platform::HWND window, unsigned message)
{
    return OpenEditor([&](bool readOnly) {
        LinearSystem& s = *GetSelectedLinearSystem();
        auto editor = std::make_unique<CZerosPolesEditorDialog>(*this);
        // Roots and gains go over as values, so the editor starts from a snapshot of the system.
        editor->Setup(Roots(s.GetZeros()), Roots(s.GetPoles()), s.GetSystemGain(), s.GetRootLocusGain(), readOnly,
                      IsPlantDiscrete(), GetProposedSampleTime());
        return Show(zerosPolesEditor, std::move(editor), window, message);
    });
}

void LinearSystemModel::CloseEditors(int apply)
{
    Close(abcdEditor, apply);
    Close(transferEditor, apply);
    Close(zerosPolesEditor, apply);
}

// The editors are closed unapplied: closing the model's windows changes no system.
void LinearSystemModel::CloseModelWindows()
{
    Model::CloseModelWindows();
    CloseEditors(0);
}
