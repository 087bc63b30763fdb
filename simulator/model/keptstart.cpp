/*
 * Copies the cells of a model's variables after an initialisation and later compares them with the
 * live cells, to tell whether that start still holds. Keep takes the copy, Stands gathers the
 * cells anew by the same walk, and Forget drops the copy and its memory.
 */
#include "simulator/model/keptstart.h"

#include <cstring>

#include "kernel/simulator.h"
#include "simulator/model/model.h"
#include "simulator/model/variable.h"

void KeptStart::Cells(const Model& model, std::vector<double>& out)
{
    out.clear();
    for (int id = 0; id < Model::ListCount; ++id) {
        for (const Variable* v : model.GetList(static_cast<Model::ListId>(id))) {
            const double* storage = v->GetStorage();
            if (!storage) continue;
            const long n = static_cast<long>(v->rows) * v->cols;
            out.insert(out.end(), storage, storage + n);
        }
    }
}

void KeptStart::Keep(const Model& model, Simulator& simulator)
{
    kept = simulator.InitializationStands() != 0;
    if (kept)
        Cells(model, cells);
    else
        cells.clear();
}

bool KeptStart::Stands(const Model& model, Simulator& simulator) const
{
    if (!kept || !simulator.InitializationStands()) return false;
    std::vector<double> now;
    now.reserve(cells.size());
    // The same walk as in Keep, so equal positions are equal cells. Sizes are compared first, as
    // memcmp would otherwise read past the shorter one.
    Cells(model, now);
    // Bit for bit: a NaN left by the start is the same NaN.
    return now.size() == cells.size() &&
           (now.empty() || std::memcmp(now.data(), cells.data(), now.size() * sizeof(double)) == 0);
}

void KeptStart::Forget()
{
    kept = false;
    cells.clear();
    cells.shrink_to_fit();
}
