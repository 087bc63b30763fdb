/*
 * Keeps a constant table that gives each mnemonic its three operand letters, or null for matrix
 * instructions, and answers questions about it. A caller finds the row by name, takes the letter
 * of each operand and asks the predicates at the end what that letter allows: for "add" the
 * letters "wcc" say that p is written and q and r are read. Two further functions test a mnemonic
 * against short lists kept apart from the table. Nothing here changes at run time, so the
 * functions may be called in any order.
 */
#include "simulator/model/oldmodeloperands.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "kernel/instructiontable.h"
#include "sortednames.h"

namespace {

// Marks a matrix row by a null operands pointer. FindOldInstructionShape still returns such a row,
// so a caller must test operands for null before it reads a letter; a null row means that the name
// is not in the table at all.
constexpr const char* matrix = nullptr;

// Every mnemonic of the instruction table.
constexpr OldInstructionShape shapes[] = {
    // Copies, arithmetic, rounding, logic, tests.
    {"mov", "wcx", false}, {"inv", "wcx", false}, {"add", "wcc", false}, {"sub", "wcc", false},
    {"mul", "wcc", false}, {"div", "wcc", false}, {"idv", "wcc", false}, {"mod", "wcc", false},
    {"abs", "wcx", false}, {"pw2", "wcx", false}, {"pow", "wcc", false}, {"ipw", "wcc", false},
    {"sgn", "wcx", false}, {"trunc", "wcx", false}, {"floor", "wcx", false}, {"ceil", "wcx", false},
    {"round", "wcx", false}, {"and", "wcc", false}, {"orr", "wcc", false}, {"xor", "wcc", false},
    {"not", "wcx", false}, {"teq", "wcc", false}, {"tne", "wcc", false}, {"tge", "wcc", false},
    {"tgt", "wcc", false}, {"tle", "wcc", false}, {"tlt", "wcc", false},
    // Branches and indexed access.
    {"bra", "dxx", false}, {"btr", "dcx", false}, {"bfa", "dcx", false}, {"beq", "dcc", false},
    {"bne", "dcc", false}, {"bge", "dcc", false}, {"bgt", "dcc", false}, {"ble", "dcc", false},
    {"blt", "dcc", false}, {"mar", "wai", false}, {"mra", "Wic", false}, {"plf", "ccc", false},
    // Mathematical functions.
    {"cos", "wcx", false}, {"sin", "wcx", false}, {"tan", "wcx", false}, {"exp", "wcx", false},
    {"log", "wcx", false}, {"ach", "wcx", false}, {"acs", "wcx", false}, {"ash", "wcx", false},
    {"asn", "wcx", false}, {"at2", "wcc", false}, {"ath", "wcx", false}, {"atn", "wcx", false},
    {"csh", "wcx", false}, {"snh", "wcx", false}, {"tnh", "wcx", false}, {"ex2", "wcx", false},
    {"exx", "wcx", false}, {"lg2", "wcx", false}, {"lgx", "wcx", false}, {"sqt", "wcx", false},
    // Time signals, run control, messages (the names may be empty).
    {"tim", "wxx", false}, {"rmp", "wcx", false}, {"stp", "wcx", false}, {"major", "wxx", false},
    {"end", "xxx", false}, {"stop", "mmx", false}, {"warn", "m-m", false},
    // Delays, hold and sampling (the time delay and a sample's initial
    // value may be empty).
    {"dly", "wcc", false}, {"delay", "wcc", false}, {"hold", "wcc", false}, {"sample", "wc-", false},
    {"sampletime", "wcx", false}, {"tdl", "wc-", false},
    // Noise (the seed may be empty).
    {"ran", "wc-", false}, {"gauss", "wc-", false}, {"ran2", "wc-", false},
    // Table look-ups: the result, the table file's name, the column or x.
    {"inp", "wtc", false}, {"in2", "wtc", false}, {"in3", "wtc", false}, {"tab", "wtc", false},
    {"ta2", "wtc", false}, {"ta3", "wtc", false},
    // Events, triggers and resets: their operands may be empty.
    {"resint", "s--", false}, {"rst", "o-x", false}, {"evt", "oxx", false}, {"timeEvent", "o-x", false},
    {"frequencyEvent", "o--", false}, {"timeTrigger", "o--", false}, {"frequencyTrigger", "o--", false},
    {"ev1", "o-x", false}, {"ev2", "o-x", false}, {"ev3", "o-x", false}, {"triggerDown", "o--", false},
    {"triggerUp", "o--", false}, {"trigger", "o--", false},
    // User libraries: the arrays and counts of the "hlg" and "flk" in front,
    // the library's and the function's names.
    {"hlg", "xan", false}, {"flk", "Wnx", false}, {"dll", "xtt", true}, {"sfunctiondll", "xtt", true},
    {"sfunctiondll2", "xtt", true},
    // Matrix records, which a model file cannot declare.
    {"rows", matrix, false}, {"columns", matrix, false}, {"mmov", matrix, false}, {"madd", matrix, false},
    {"msub", matrix, false}, {"mmul", matrix, false}, {"mdiv", matrix, false}, {"minv", matrix, false},
    {"minverse", matrix, false}, {"mtrp", matrix, false}, {"mdet", matrix, false}, {"mmra", matrix, false},
    {"mmar", matrix, false}, {"mmin", matrix, false}, {"mmax", matrix, false}, {"msum", matrix, false},
    {"mpow", matrix, false}, {"meye", matrix, false}, {"mcrs", matrix, false}, {"minr", matrix, false},
    {"mnrm", matrix, false}, {"mnri", matrix, false}, {"trace", matrix, false}, {"msym", matrix, false},
    {"masym", matrix, false}, {"mskew", matrix, false}, {"mdiag", matrix, false},
    {"homogeneous", matrix, false}, {"Adjoint", matrix, false}, {"Adjoint1", matrix, false},
    {"adjoint", matrix, false}, {"adjoint1", matrix, false}, {"tilde", matrix, false},
    {"tilde1", matrix, false}, {"invH", matrix, false}, {"invH1", matrix, false}, {"linsolve", matrix, false},
    {"toMatlab", matrix, false}, {"fromMatlab", matrix, false},
    // The command text of "doMatlab" is a name.
    {"doMatlab", "txx", false},
};

// The shapes by mnemonic.
constexpr std::string_view MnemonicAt(std::size_t i) { return shapes[i].mnemonic; }
using ByMnemonic = SortedNames<std::size(shapes), MnemonicAt>;
// A lookup yields a single row, so of a mnemonic entered twice with different letters one row
// would go unused. The build stops instead.
static_assert(ByMnemonic::Distinct(), "each mnemonic has one shape");
// Ties the table to the kernel's by their counts: an instruction added there stops the build here
// until it gets a row too.
static_assert(std::size(shapes) == instructionMnemonicCount, "every mnemonic of the engine has a shape");

}  // namespace

// The rows come in the order they are written above, not sorted by name.
std::span<const OldInstructionShape> OldInstructionShapes() { return shapes; }

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// does not own it.
const OldInstructionShape* FindOldInstructionShape(const char* mnemonic)
{
    if (!mnemonic) return nullptr;
    const int found = ByMnemonic::Find(mnemonic);
    // Find gives a position in shapes, negative for an unknown name. Position 0 is a hit ("mov"),
    // so the test must be >= 0 and not > 0.
    return found >= 0 ? &shapes[found] : nullptr;
}

bool IsOldEventInstruction(const char* mnemonic)
{
    // The same names as the event group of the table. No assertion links the two, so an event
    // instruction added there has to be added here as well.
    static constexpr std::string_view events[] = {"resint",         "rst",         "evt",        "timeEvent",
                                                  "frequencyEvent", "timeTrigger", "frequencyTrigger",
                                                  "ev1",            "ev2",         "ev3",        "triggerDown",
                                                  "triggerUp",      "trigger"};
    // The comparison below builds a string_view from the pointer, which is undefined for null, so
    // null has to be answered first.
    if (!mnemonic) return false;
    for (std::string_view e : events)
        if (e == mnemonic) return true;
    return false;
}

bool ReadsTableFileName(const char* mnemonic)
{
    // The letter 't' in the second place would not be enough to tell a look-up: "dll" with "xtt"
    // has it there too.
    static constexpr std::string_view tables[] = {"inp", "in2", "in3", "tab", "ta2", "ta3"};
    if (!mnemonic) return false;
    for (std::string_view t : tables)
        if (t == mnemonic) return true;
    return false;
}

// strchr also finds the terminating zero, so without the first test a kind of 0 would count as a
// number place. Case matters: 'w' passes, while 'W', an array, does not.
bool OperandTakesNumber(char kind) { return kind != 0 && std::strchr("c-wodin", kind) != nullptr; }

// True for written places as well: 'w' and 'o' pass just as 'c' does.
bool OperandIsRead(char kind) { return kind != 'x'; }

// 0 is answered before the search, since strchr would match it with the terminating zero and turn
// the result to false. So 0 gives true and 's' gives false.
bool InstructionsMayWrite(char storageLetter) { return storageLetter == 0 || !std::strchr("Psra", storageLetter); }
