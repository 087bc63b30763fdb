#include "simulator/model/oldmodeloperands.h"

#include <iterator>
#include <string_view>

#include "sortednames.h"

namespace {

constexpr const char* matrix = nullptr;

// Every mnemonic of the instruction table.
constexpr OldInstructionShape shapes[] = {
    // Copies, arithmetic, rounding, logic, tests.
    {"mov", "cc.", false}, {"inv", "cc.", false}, {"add", "ccc", false}, {"sub", "ccc", false},
    {"mul", "ccc", false}, {"div", "ccc", false}, {"idv", "ccc", false}, {"mod", "ccc", false},
    {"abs", "cc.", false}, {"pw2", "cc.", false}, {"pow", "ccc", false}, {"ipw", "ccc", false},
    {"sgn", "cc.", false}, {"trunc", "cc.", false}, {"floor", "cc.", false}, {"ceil", "cc.", false},
    {"round", "cc.", false}, {"and", "ccc", false}, {"orr", "ccc", false}, {"xor", "ccc", false},
    {"not", "cc.", false}, {"teq", "ccc", false}, {"tne", "ccc", false}, {"tge", "ccc", false},
    {"tgt", "ccc", false}, {"tle", "ccc", false}, {"tlt", "ccc", false},
    // Branches and indexed access.
    {"bra", "d..", false}, {"btr", "dc.", false}, {"bfa", "dc.", false}, {"beq", "dcc", false},
    {"bne", "dcc", false}, {"bge", "dcc", false}, {"bgt", "dcc", false}, {"ble", "dcc", false},
    {"blt", "dcc", false}, {"mar", "cai", false}, {"mra", "aic", false}, {"plf", "ccc", false},
    // Mathematical functions.
    {"cos", "cc.", false}, {"sin", "cc.", false}, {"tan", "cc.", false}, {"exp", "cc.", false},
    {"log", "cc.", false}, {"ach", "cc.", false}, {"acs", "cc.", false}, {"ash", "cc.", false},
    {"asn", "cc.", false}, {"at2", "ccc", false}, {"ath", "cc.", false}, {"atn", "cc.", false},
    {"csh", "cc.", false}, {"snh", "cc.", false}, {"tnh", "cc.", false}, {"ex2", "cc.", false},
    {"exx", "cc.", false}, {"lg2", "cc.", false}, {"lgx", "cc.", false}, {"sqt", "cc.", false},
    // Time signals, run control, messages (names may be absent).
    {"tim", "c..", false}, {"rmp", "cc.", false}, {"stp", "cc.", false}, {"major", "c..", false},
    {"end", "---", false}, {"stop", "---", false}, {"warn", "---", false},
    // Delays, hold and sampling.
    {"dly", "ccc", false}, {"delay", "ccc", false}, {"hold", "ccc", false}, {"sample", "cc-", false},
    {"sampletime", "cc.", false}, {"tdl", "cc-", false},
    // Noise (the seed may be absent).
    {"ran", "cc-", false}, {"gauss", "cc-", false}, {"ran2", "cc-", false},
    // Table look-ups (the file name and the column may be absent).
    {"inp", "c--", false}, {"in2", "c--", false}, {"in3", "c--", false}, {"tab", "c--", false},
    {"ta2", "c--", false}, {"ta3", "c--", false},
    // Events, triggers and resets: every operand may be absent.
    {"resint", "---", false}, {"rst", "---", false}, {"evt", "---", false}, {"timeEvent", "---", false},
    {"frequencyEvent", "---", false}, {"timeTrigger", "---", false}, {"frequencyTrigger", "---", false},
    {"ev1", "---", false}, {"ev2", "---", false}, {"ev3", "---", false}, {"triggerDown", "---", false},
    {"triggerUp", "---", false}, {"trigger", "---", false},
    // User libraries: the arrays and counts of the "hlg" and "flk" in front.
    {"hlg", "-an", false}, {"flk", "an-", false}, {"dll", "---", true}, {"sfunctiondll", "---", true},
    {"sfunctiondll2", "---", true},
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
    // The command text of "doMatlab" is a name, which may be absent.
    {"doMatlab", "---", false},
};

// The shapes by mnemonic.
constexpr std::string_view MnemonicAt(std::size_t i) { return shapes[i].mnemonic; }
using ByMnemonic = SortedNames<std::size(shapes), MnemonicAt>;
static_assert(ByMnemonic::Distinct(), "each mnemonic has one shape");

}  // namespace

const OldInstructionShape* FindOldInstructionShape(const char* mnemonic)
{
    if (!mnemonic) return nullptr;
    const int found = ByMnemonic::Find(mnemonic);
    return found >= 0 ? &shapes[found] : nullptr;
}

bool IsOldEventInstruction(const char* mnemonic)
{
    static constexpr std::string_view events[] = {"resint",         "rst",         "evt",        "timeEvent",
                                                  "frequencyEvent", "timeTrigger", "frequencyTrigger",
                                                  "ev1",            "ev2",         "ev3",        "triggerDown",
                                                  "triggerUp",      "trigger"};
    if (!mnemonic) return false;
    for (std::string_view e : events)
        if (e == mnemonic) return true;
    return false;
}

bool ReadsTableFileName(const char* mnemonic)
{
    static constexpr std::string_view tables[] = {"inp", "in2", "in3", "tab", "ta2", "ta3"};
    if (!mnemonic) return false;
    for (std::string_view t : tables)
        if (t == mnemonic) return true;
    return false;
}
