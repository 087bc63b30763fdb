/*
 * Decides, before a linearisation starts, whether the model and the input cell can be used, and
 * logs the reason when they cannot. Cells are identified purely by address: a cell is compared
 * with the engine's arrays, then with the storage of the declared variables, then with the
 * operands of the instructions. The first decisive match settles the answer, so the order of these
 * stages is part of the rule. Nothing is evaluated or changed here, so a cell that the
 * instructions overwrite can pass and is reported separately by the caller.
 */
#include "simulator/linearisation/linearisationinput.h"

#include <string>

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/model.h"
#include "simulator/model/variable.h"

namespace linearisation {
namespace {

// Shared ending of the refusal messages, so that each states the same rule.
const char kInputRule[] = "the input must be a parameter or a variable the model's instructions read";

// The range is half open: with count 3, first + 2 is inside and first + 3 is not. A null array or
// a count of zero matches nothing, so callers need not test for absent arrays.
bool Within(const double* cell, const double* first, int count)
{
    return first && count > 0 && cell >= first && cell < first + count;
}

// The continuous system's instruction lists.
template <class F>
void ForEachList(const ContinuousSystem& c, F f)
{
    // A system may lack some of these lists; null ones are skipped, so f can take a reference.
    // Both callers only combine the results with "or", so the order does not matter to them.
    for (InstructionList* list : {c.dynamicList, c.initList, c.staticList, c.inputList, c.outputList, c.exitList,
                                  c.algebraicList})
        if (list) f(*list);
}

bool HasInstructions(const ContinuousSystem& c)
{
    bool any = false;
    ForEachList(c, [&](InstructionList& list) { any = any || list.HasInstructions(); });
    return any;
}

// Compares operand addresses, not values, and does not distinguish an operand that is read from
// one that is written. An operand pointing at the start of a matrix matches its first cell only.
bool Names(const InstructionList& list, const double* cell)
{
    for (int i = 0; i < list.items.GetSize(); ++i) {
        const Instruction* in = list.items.items[i];
        if (in && (in->p == cell || in->q == cell || in->r == cell)) return true;
    }
    return false;
}

// An instruction of the continuous system or of a discrete one names the
// cell.
bool NamedByAnInstruction(Simulator& s, const double* cell)
{
    bool named = false;
    if (s.continuousSystem) ForEachList(*s.continuousSystem, [&](InstructionList& list) { named = named || Names(list, cell); });
    for (int i = 0; i < s.discreteSystems.GetSize() && !named; ++i) {
        const DiscreteSystem* d = s.discreteSystems.items[i];
        // Plain assignment is enough because the loop condition lets the body run only while named
        // is still false.
        named = d && d->dynamicList && Names(*d->dynamicList, cell);
    }
    return named;
}

// What a cell of the engine's own arrays is, or null.
const char* EngineCellKind(Simulator& s, const double* cell)
{
    // The combined arrays hold independent states, dependent states and loop variables together: n
    // = 3, m = 1 and k = 2 give total = 6. Constraints are counted apart.
    const int n = s.GetRealNrIndStates(), m = s.GetRealNrDepStates(), k = s.GetRealNrAlgLoop(),
              c = s.GetRealNrConstraints(), total = n + m + k;
    // The first matching row gives the wording, so the narrower independent and dependent arrays
    // stand before the combined ones. The table is rebuilt on each call and so uses the
    // simulator's present pointers and counts.
    const struct {
        const double* first;
        int count;
        const char* kind;
    } arrays[] = {
        {s.GetRealIndepStates(), n, "a state"},
        {s.GetKorvexIndepStates(), n, "a state"},
        {s.GetRealDepStates(), m, "a dependent state"},
        {s.GetKorvexDepStates(), m, "a dependent state"},
        {s.GetRealStates(), total, "a state"},
        {s.GetRealPreviousStates(), total, "a state"},
        {s.GetRealIndepRates(), n, "a rate"},
        {s.GetKorvexIndepRates(), n, "a rate"},
        {s.GetRealDepRates(), m, "a dependent rate"},
        {s.GetKorvexDepRates(), m, "a dependent rate"},
        {s.GetRealRates(), total, "a rate"},
        {s.GetRealInitialStates(), total, "an initial state"},
        {s.GetKorvexInitialStates(), total, "an initial state"},
        {s.GetRealAlgLoopIn(), k, "a variable of an algebraic loop"},
        {s.GetKorvexAlgLoopIn(), k, "a variable of an algebraic loop"},
        {s.GetRealAlgLoopOut(), k, "a variable of an algebraic loop"},
        {s.GetKorvexAlgLoopOut(), k, "a variable of an algebraic loop"},
        {s.GetRealConstraintIn(), c, "a variable of a constraint"},
        {s.GetKorvexConstraintIn(), c, "a variable of a constraint"},
        {s.GetRealConstraintOut(), c, "a variable of a constraint"},
        {s.GetKorvexConstraintOut(), c, "a variable of a constraint"},
    };
    for (const auto& a : arrays)
        if (Within(cell, a.first, a.count)) return a.kind;
    return nullptr;
}

// What a declared variable of this list is as an input: null for the
// lists whose variables may be one.
const char* ListKind(Model::ListId id)
{
    // Null means only that the list itself is no reason to refuse; the caller still requires an
    // instruction to name the cell, except for parameters, which it accepts before asking here. An
    // unlisted id is treated the same way.
    switch (id) {
    case Model::Parameters:
    case Model::PlainVariables:
    case Model::ImportVariables:
    case Model::ExportVariables:
        return nullptr;
    case Model::InitialValues:
        return "an initial value";
    case Model::States:
        return "a state";
    case Model::Rates:
        return "a rate";
    case Model::DependentStates:
        return "a dependent state";
    case Model::DependentRates:
        return "a dependent rate";
    case Model::AlgLoopIn:
    case Model::AlgLoopOut:
        return "a variable of an algebraic loop";
    case Model::ConstraintIn:
    case Model::ConstraintOut:
        return "a variable of a constraint";
    case Model::Constants:
        return "a constant";
    default:
        return nullptr;
    }
}

// Returns false in every case, so a check can log and fail in one return statement.
bool Refuse(const std::string& what)
{
    PostLogError(("Linearisation: the input cell is " + what + ": " + kInputRule).c_str());
    return false;
}

}  // namespace

bool ModelReady(Model& model, Simulator& simulator, bool continuous)
{
    if (!model.IsLoadedWhole()) {
        PostLogError(("Linearisation: the model \"" + model.GetName() +
                      "\" cannot be linearised: its model file did not load (load it again)")
                         .c_str());
        return false;
    }
    // The null test has to precede HasInstructions, which dereferences the system. With continuous
    // false neither is looked at.
    if (continuous && (!simulator.continuousSystem || !HasInstructions(*simulator.continuousSystem))) {
        PostLogError(("Linearisation: the model \"" + model.GetName() + "\" has no instructions to linearise").c_str());
        return false;
    }
    return true;
}

bool InputCellAccepted(Model& model, Simulator& simulator, const double* cell)
{
    // Comes first so that an engine cell is refused even when an instruction names it, as
    // instructions may well do with states and rates.
    if (const char* kind = EngineCellKind(simulator, cell)) return Refuse(std::string(kind) + " of the model");
    bool declared = false;
    for (int id = 0; id < Model::ListCount; ++id) {
        const auto list = static_cast<Model::ListId>(id);
        for (const Variable* v : model.GetList(list)) {
            // Any element counts, not just the first: a 2 x 3 variable covers six cells.
            if (!Within(cell, v->GetStorage(), v->rows * v->cols)) continue;
            // A parameter needs no instruction that names it, so the search ends here.
            if (list == Model::Parameters) return true;
            if (const char* kind = ListKind(list)) return Refuse(std::string(kind) + " (\"" + v->GetName() + "\")");
            // The search goes on, since a later list may still hold the same storage and decide;
            // the flag only selects the wording of the final refusal.
            declared = true;
        }
    }
    // Reached by undeclared cells and by variables whose list does not rule them out.
    if (NamedByAnInstruction(simulator, cell)) return true;
    return Refuse(declared ? "a variable that no instruction of the model reads"
                           : "no cell of the model's instructions (a cell of the model is given by GetMemorySpace)");
}

// Only logs; the caller has to end the linearisation itself.
void ReportComputedInput()
{
    PostLogError((std::string("Linearisation: the input cell is computed by the model's instructions (an output or "
                              "another computed variable): ") +
                  kInputRule)
                     .c_str());
}

}  // namespace linearisation
