// Model::LoadOldModel: the model file (.l) of the 2.x generation.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include <sys/stat.h>

#include "kernel/instruction.h"
#include "platform/inputfile.h"
#include "platform/numberfield.h"
#include "platform/texttable.h"
#include "platform/trace.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/model.h"
#include "simulator/model/oldmodeloperands.h"
#include "simulator/model/oldmodelwords.h"
#include "simulator/model/tables.h"
#include "simulator/model/runuse.h"

namespace {

struct Entry {
    int type = 0;
    std::vector<std::string> names;
    std::vector<int> lines;  // the line of each name
};

// Where a word holds a control character (NUL among them), or npos.
std::size_t ControlCharacterAt(std::string_view w)
{
    for (std::size_t i = 0; i < w.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(w[i]);
        if (c < 0x20 || c == 0x7f) return i;
    }
    return std::string_view::npos;
}

// The word with its control characters shown as "\xNN", cut at 64.
std::string Printable(std::string_view w)
{
    std::string out;
    for (char ch : w.substr(0, 64)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string CharacterCode(char ch)
{
    char code[8];
    std::snprintf(code, sizeof code, "%d", static_cast<unsigned char>(ch));
    return code;
}

int TypeOfWord(std::string_view w)
{
    if (w == "#real" || w == "#sampletime") return 0;
    if (w == "#int") return 1;
    if (w == "#bool") return 2;
    if (w == "#string") return 3;
    return -1;
}

}  // namespace

// The reader works on the model it loads; the model's lock is held.
class OldModelReader {
public:
    OldModelReader(Model& m, std::string_view text) : model(m), words(text) {}

    int Load();

private:
    // A #D section: count entries of a type word and name words. False (and
    // the section's error, with the line and what is wrong) for a count that
    // is not one, a type word that is not allowed or an entry without its
    // names.
    bool ReadEntries(const char* section, bool realOnly, bool oneName, std::vector<Entry>& entries,
                     bool named = true);
    // "Error in <section> section at line N: <detail>".
    static void SectionError(const char* section, int line, const std::string& detail);
    // " at line N of the <header> section" for the instruction being read.
    std::string InstructionPlace() const;
    // The words left when the sections end: none in a file that was read
    // whole.
    bool CheckReadToTheEnd();
    // One operand word as read: its cell (null when the word names none),
    // whether it is a number, and how many cells its storage holds from it on.
    struct Operand {
        double* cell = nullptr;
        bool number = false;
        long length = 0;
        char letter = 0;  // the storage of a cell, 0 for a number or none
    };
    // The instructions of the current #E section; `dynamic` for #Edynamic,
    // the one list that may hold event instructions and whose results are
    // noted for the check of the rates.
    bool ReadInstructions(const std::function<Instruction*(const char*, double*, double*, double*)>& add,
                          bool dynamic = false);
    bool ReadOperand(std::string_view word, Operand& operand);
    // The table file a look-up names: a name between double quotes (blanks
    // allowed) or a word that is neither a number nor a cell; a cell (a
    // #string parameter) is read as any operand. False (and the error) for
    // a number there or a quote left open.
    bool ReadTableName(std::string_view word, std::string_view unclosed, Operand& operand);
    // A warning for every rate that no dynamic instruction writes.
    void WarnUnwrittenRates(const std::vector<Entry>& rates);
    // A cell for a number operand: numbers live in blocks of the model's
    // arrays, which keep their place for as long as the model.
    double* NewConstant(double value);
    bool CheckShape(const std::string& mnemonic, const std::string_view (&words)[3], const Operand (&operands)[3]);
    bool Section(const char* header);
    // A declaration section of the file, in the order of the file.
    struct DSection {
        const char* header;
        const char* error;  // the section's name in its errors
        bool realOnly;
        bool oneName;
        std::vector<Entry>* entries;
    };
    // Every name (aliases included) names one variable of the file and is
    // not the run's time: a look-up by name would find only one of two, so
    // an experiment, a plot or a column would take the other's value. The
    // one name shared is that of an initial value of #DIncond with its own
    // state, dependent rate or loop variable (the reader names the latter
    // two so itself when #DIncond names the states only): the variable
    // comes before the initial value in every look-up over all variables,
    // and the initial-value list, where an experiment's [Initial Values]
    // looks, holds only the initial value. False (and the error naming both
    // places) otherwise.
    bool CheckNamesOnce(const DSection (&groups)[8], int states, int dependentRates);
    // A stop asked for while the model loads.
    bool Stopped();

    Model& model;
    OldModelWords words;
    std::string_view current;
    bool haveCurrent = false;
    // The last section read, its header as written, and the line of the
    // instruction being read.
    std::string lastSection = "header";
    int lastSectionLine = 1;
    // A count that is not on its header's line: the header's line is named,
    // with what stands where the count should.
    std::string CountPlace(std::string_view word, const char* what)
    {
        const int line = words.LineOf(word);
        if (line == lastSectionLine) return "\"" + std::string(word.substr(0, 64)) + "\" is not a number of " + what;
        return "the number of " + std::string(what) + " is missing after " + lastSection + " (\"" +
               std::string(word.substr(0, 64)) + "\" at line " + std::to_string(line) + " is not one)";
    }
    int instructionLine = 0;
    double* constants = nullptr;
    std::size_t constantsLeft = 0;
    std::size_t constantsBlock = 64;
    // Storage the operand letters reach, with the number of cells of each.
    struct Span {
        double* base = nullptr;
        long size = 0;
    };
    Span letters[128];
    // "hlg" and "flk" seen in this file: a user-library call takes the
    // arrays of the last pair, which must not be another model's.
    bool haveHlg = false;
    bool haveFlk = false;
    // The cells the dynamic instructions write, from their first operand
    // (an array there: the cells from it to its storage's end).
    std::vector<std::pair<const double*, long>> dynamicWrites;
};

bool OldModelReader::Section(const char* header)
{
    if (!haveCurrent) haveCurrent = words.Next(current);
    if (!haveCurrent || current != header) return false;
    haveCurrent = false;
    lastSection = header;
    lastSectionLine = words.LineOf(current);
    return true;
}

void OldModelReader::SectionError(const char* section, int line, const std::string& detail)
{
    const std::string text = std::string("Error in ") + section + " section at line " + std::to_string(line) + ": " +
                             detail;
    PostLogError(text.c_str());
}

bool OldModelReader::ReadEntries(const char* section, bool realOnly, bool oneName, std::vector<Entry>& entries,
                                 bool named)
{
    int count = 0;
    std::string_view word;
    if (!words.Next(word)) {
        SectionError(section, words.LineHere(), "the file ends before the number of entries");
        return false;
    }
    words.PutBack(word);
    if (!words.Integer(count) || count < 0) {
        SectionError(section, lastSectionLine, CountPlace(word, "entries"));
        return false;
    }
    for (int j = 0; j < count; ++j) {
        if (Stopped()) return false;
        auto which = [&] { return "entry " + std::to_string(j + 1) + " of " + std::to_string(count); };
        if (!words.Next(word)) {
            SectionError(section, words.LineHere(), "the file ends before " + which());
            return false;
        }
        const int line = words.LineOf(word);
        Entry e;
        e.type = TypeOfWord(word);
        if (e.type < 0 || (realOnly && e.type != 0)) {
            SectionError(section, line,
                         "\"" + std::string(word) + "\" is not a type word " +
                             (realOnly ? "of this section (#real)" : "(#real, #int, #bool, #string)") + " at " +
                             which());
            return false;
        }
        while (words.Next(word)) {
            if (word[0] == '#') {
                words.PutBack(word);
                break;
            }
            // An experiment writes a name between double quotes.
            if (word.find('"') != std::string_view::npos) {
                SectionError(section, words.LineOf(word),
                             "the name \"" + std::string(word) +
                                 "\" holds a double quote, which no name of an experiment can hold, at " + which());
                return false;
            }
            // A NUL would end the name where the variable takes it, and a
            // control character no line of an experiment holds.
            if (const std::size_t bad = ControlCharacterAt(word); bad != std::string_view::npos) {
                SectionError(section, words.LineOf(word),
                             "the name \"" + Printable(word) + "\" holds the control character " +
                                 CharacterCode(word[bad]) + ", which no name can hold, at " + which());
                return false;
            }
            e.names.emplace_back(word);
            e.lines.push_back(words.LineOf(word));
        }
        // Unnamed cells take no names: words there are what a count or a
        // header lost (instructions read as names), which no cell would run.
        if (!named && !e.names.empty()) {
            SectionError(section, e.lines[0],
                         which() + " has a name (\"" + e.names[0].substr(0, 64) +
                             "\"), where an unnamed cell takes only its type word");
            return false;
        }
        if ((named && e.names.empty()) || (oneName && e.names.size() != 1)) {
            SectionError(section, line,
                         which() + (e.names.empty() ? " has no name" : " has " + std::to_string(e.names.size()) +
                                                                        " names where it takes one"));
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}

namespace {

// "1 state", "2 states".
std::string Count(std::size_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

bool OldModelReader::CheckNamesOnce(const DSection (&groups)[8], int states, int dependentRates)
{
    struct Place {
        int group;
        std::size_t entry;
        int line;
    };
    std::unordered_map<std::string_view, Place> seen;
    const int incondGroup = 1, stateGroup = 3, depRateGroup = 6, loopGroup = 7;
    // The initial value that the entry's variable has in the initial vector.
    auto ownInitial = [&](const Place& p) -> long {
        if (p.group == stateGroup) return static_cast<long>(p.entry);
        if (p.group == depRateGroup) return states + static_cast<long>(p.entry);
        if (p.group == loopGroup) return states + dependentRates + static_cast<long>(p.entry);
        return -1;
    };
    for (int g = 0; g < 8; ++g) {
        const std::vector<Entry>& entries = *groups[g].entries;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            // A million names take a while: a stop is looked for meanwhile.
            if (j % 4096 == 4095 && Stopped()) return false;
            const Entry& e = entries[j];
            for (std::size_t k = 0; k < e.names.size(); ++k) {
                const std::string& name = e.names[k];
                const Place here{g, j, e.lines[k]};
                if (name == model.GetTimeName()) {
                    SectionError(groups[g].error, here.line,
                                 "\"" + name + "\" is the name of the run's time, which no variable may take");
                    return false;
                }
                const auto [at, fresh] = seen.emplace(name, here);
                if (fresh) continue;
                const Place& first = at->second;
                if (first.group == incondGroup && static_cast<long>(first.entry) == ownInitial(here)) continue;
                if (first.group == g && first.entry == j) continue;  // one variable, the name repeated
                SectionError(groups[g].error, here.line,
                             "the name \"" + name + "\" is declared twice, at line " + std::to_string(first.line) +
                                 " (" + groups[first.group].header + ") and at line " +
                                 std::to_string(here.line) + " (" + groups[g].header + ")");
                return false;
            }
        }
    }
    return true;
}

bool OldModelReader::Stopped()
{
    if (model.loadState.load(std::memory_order_relaxed) != Model::LoadStopRequested) return false;
    PostLogError("Loading of the model stopped");
    return true;
}

std::string OldModelReader::InstructionPlace() const
{
    return " at line " + std::to_string(instructionLine) + " of the " + lastSection + " section";
}

bool OldModelReader::CheckReadToTheEnd()
{
    std::string_view rest;
    if (haveCurrent)
        rest = current;
    else if (!words.Next(rest))
        return true;
    // What a count too small leaves, or a header misspelt or out of order
    // with everything after it: a model that runs without them is not the
    // model of the file.
    const std::string text = "Error in model file at line " + std::to_string(words.LineOf(rest)) + ": \"" +
                             words.WordsFrom(rest, 3) + "\" after the " + lastSection + " section" +
                             (lastSection == "header" ? std::string() : " (from line " + std::to_string(lastSectionLine) + ")") +
                             " is not read (an entry count too small, or a section header misspelt or "
                             "out of order)";
    PostLogError(text.c_str());
    return false;
}

namespace {

// A word that is meant as a number: its first character begins a decimal
// number ("-0.4", ".5", "+0.5", "5."). It must then be one whole.
bool ReadsAsNumber(std::string_view word)
{
    const unsigned char c = static_cast<unsigned char>(word[0]);
    return std::isdigit(c) || c == '-' || c == '+' || c == '.';
}

// Why the instructions may not write a cell of a storage letter.
std::string WhatMayNotBeWritten(char letter)
{
    switch (letter) {
    case 'P': return "a parameter, which the experiment sets and no instruction may write";
    case 's': return "an independent state, which the method integrates from its rate and only \"resint\" may reset";
    case 'r': return "a dependent rate, which the method supplies and no instruction may write";
    default: return "a loop variable's trial value, which the engine supplies: the model writes its A cell";
    }
}

void OperandError(std::string_view detail, const std::string& place)
{
    std::string text = "Error in instruction operand: ";
    // A NUL in the word would end the log's line before the place.
    text += detail.substr(0, detail.find('\0'));
    text += place;
    PostLogError(text.c_str());
}

}  // namespace

double* OldModelReader::NewConstant(double value)
{
    if (constantsLeft == 0) {
        model.oldFormatArrays.push_back(std::make_unique<double[]>(constantsBlock));
        constants = model.oldFormatArrays.back().get();
        constantsLeft = constantsBlock;
        constantsBlock = std::min<std::size_t>(constantsBlock * 2, 65536);
    }
    --constantsLeft;
    *constants = value;
    return constants++;
}

bool OldModelReader::ReadOperand(std::string_view word, Operand& operand)
{
    operand = Operand();
    if (word.empty()) return true;
    if (ReadsAsNumber(word)) {
        // The whole word is the number, and a finite one: "-0.4abc" is not
        // -0.4 and "1e999" is not 0.
        double value = 0.0;
        if (platform::ReadDoubleField(word, value) != platform::FieldResult::FieldRead) {
            OperandError(word, InstructionPlace());
            return false;
        }
        operand.cell = NewConstant(value);
        operand.number = true;
        operand.length = 1;
        return true;
    }
    // Any other first letter leaves the operand empty; the shape check
    // refuses it where the instruction needs a cell.
    if (word.size() < 2) return true;
    const unsigned char letter = static_cast<unsigned char>(word[0]);
    if (letter >= 128 || !std::strchr("PVUsRSraAcC", letter)) return true;
    long index = -1;
    const auto r = std::from_chars(word.data() + 1, word.data() + word.size(), index);
    const Span& span = letters[letter];
    // The older format had no check here; a file could point an operand
    // anywhere in memory.
    if (r.ec != std::errc() || r.ptr != word.data() + word.size() || index < 0 || index >= span.size ||
        !span.base) {
        OperandError(word, InstructionPlace());
        return false;
    }
    operand.cell = span.base + index;
    operand.length = span.size - index;
    operand.letter = static_cast<char>(letter);
    return true;
}

bool OldModelReader::ReadTableName(std::string_view word, std::string_view unclosed, Operand& operand)
{
    operand = Operand();
    if (!unclosed.empty() && unclosed.data() == word.data()) {
        OperandError(std::string(word.substr(0, 200)) + " (a table file's name without its closing double quote)",
                     InstructionPlace());
        return false;
    }
    std::string name;
    if (!word.empty() && word[0] == '"') {
        if (word.back() != '"' || word.size() < 3) {
            OperandError(std::string(word.substr(0, 200)) +
                             " (a table file's name is one word or a name between double quotes)",
                         InstructionPlace());
            return false;
        }
        name.assign(word.substr(1, word.size() - 2));
    } else {
        if (word.empty()) return true;
        const unsigned char letter = static_cast<unsigned char>(word[0]);
        long index = -1;
        const bool cell = word.size() >= 2 && letter < 128 && std::strchr("PVUsRSraAcC", letter) &&
                          std::from_chars(word.data() + 1, word.data() + word.size(), index).ptr ==
                              word.data() + word.size();
        if (cell) return ReadOperand(word, operand);
        double value = 0.0;
        if (platform::ReadDoubleField(word, value) == platform::FieldResult::FieldRead) {
            OperandError(std::string(word) + " (a number where the table file's name belongs)", InstructionPlace());
            return false;
        }
        name.assign(word);
    }
    if (name.find('\0') != std::string::npos) {
        OperandError("a table file's name holding a NUL", InstructionPlace());
        return false;
    }
    operand.cell = NewConstant(platform::StoreText(name.c_str()));
    operand.length = 1;
    return true;
}

void OldModelReader::WarnUnwrittenRates(const std::vector<Entry>& rates)
{
    const double* base = letters['R'].base;
    for (long k = 0; base && k < letters['R'].size && k < static_cast<long>(rates.size()); ++k) {
        const double* cell = base + k;
        const bool written = std::any_of(dynamicWrites.begin(), dynamicWrites.end(), [&](const auto& w) {
            return cell >= w.first && cell < w.first + w.second;
        });
        if (written) continue;
        const std::string text = "the rate \"" + rates[k].names[0] + "\" (R" + std::to_string(k) + ", line " +
                                 std::to_string(rates[k].lines[0]) +
                                 " of the model file) is written by no instruction of #Edynamic: its state stays "
                                 "at its initial value";
        PostLogWarning(text.c_str());
    }
}

bool OldModelReader::CheckShape(const std::string& mnemonic, const std::string_view (&words)[3],
                                const Operand (&operands)[3])
{
    const OldInstructionShape* shape = FindOldInstructionShape(mnemonic.c_str());
    if (!shape) {
        std::string text = "Unknown instruction \"" + mnemonic + "\" in model file" + InstructionPlace();
        PostLogError(text.c_str());
        return false;
    }
    if (!shape->operands) {
        OperandError("\"" + mnemonic + "\" needs matrix operands, which a model file cannot declare",
                     InstructionPlace());
        return false;
    }
    if (shape->userDll && !(haveHlg && haveFlk)) {
        OperandError("\"" + mnemonic + "\" needs \"hlg\" and \"flk\" in front of it", InstructionPlace());
        return false;
    }
    // The array operand that an index or a count refers to.
    const Operand* array = nullptr;
    for (int k = 0; k < 3; ++k)
        if (shape->operands[k] == 'a' || shape->operands[k] == 'W') array = &operands[k];
    // The places after the last one the instruction reads take no word.
    int lastRead = -1;
    for (int k = 0; k < 3; ++k)
        if (OperandIsRead(shape->operands[k])) lastRead = k;
    for (int k = 0; k < 3; ++k) {
        const char kind = shape->operands[k];
        const Operand& o = operands[k];
        const std::string w(words[k]);
        // A header or a type word is never an operand: the line has taken
        // in the start of what follows it.
        if (!w.empty() && w[0] == '#') {
            OperandError(w + (k > lastRead ? " (a word after the operands of \"" + mnemonic + "\")" : " (not an operand)"),
                         InstructionPlace());
            return false;
        }
        // A word where the instruction reads nothing any more would be
        // dropped: the line does not say what the model does.
        if (k > lastRead) {
            if (!w.empty()) {
                OperandError(w + " (a word after the operands of \"" + mnemonic + "\")", InstructionPlace());
                return false;
            }
            continue;
        }
        // A place before one that is read holds any operand word, unused.
        if (kind == 'x') continue;
        const bool written = kind == 'w' || kind == 'o' || kind == 'W';
        if (o.cell && written && !InstructionsMayWrite(o.letter)) {
            OperandError(w + " (" + WhatMayNotBeWritten(o.letter) + ": \"" + mnemonic + "\" writes its operand " +
                             std::to_string(k + 1) + ")",
                         InstructionPlace());
            return false;
        }
        if (kind == 's') {
            // The reset sets the state when events fire, and the method
            // goes on from it: another cell would be overwritten by the
            // instructions (or be a parameter the experiment sets).
            if (o.cell && o.letter != 's') {
                OperandError(w + " (\"" + mnemonic + "\" resets a state: its first operand is an independent state "
                                 "(s0, s1, ...) or empty)",
                             InstructionPlace());
                return false;
            }
            continue;
        }
        if ((kind == 't' || kind == 'm') && o.number) {
            OperandError(w + " (a number where a name belongs: a name is a #string parameter)", InstructionPlace());
            return false;
        }
        if (kind == '-' || kind == 'o' || kind == 'm') continue;
        if (kind == 'n') {
            // Read as the instruction reads it when it is made; an absent
            // count is 0. One beyond the 32-bit range would wrap onto a
            // count the array holds.
            if (o.cell && !SelectorFits(*o.cell)) {
                OperandError(w + " (a count beyond the 32-bit range)", InstructionPlace());
                return false;
            }
            const int count = o.cell ? TruncateToInt(*o.cell) : 0;
            if (count > (array->cell ? array->length : 0)) {
                OperandError((w.empty() ? std::string("0") : w) + " (more cells than the array holds)",
                             InstructionPlace());
                return false;
            }
            continue;
        }
        // An array with a count may be absent: it then holds no cells.
        if ((kind == 'a' || kind == 'W') && !o.cell && std::strchr(shape->operands, 'n')) continue;
        if (!o.cell) {
            OperandError(w.empty() ? "missing operand " + std::to_string(k + 1) + " of \"" + mnemonic + "\"" : w,
                         InstructionPlace());
            return false;
        }
        if (kind == 'd') {
            // Distances come from the model compiler as numbers; 0 would be
            // a branch to itself, a pass that never ends.
            if (!o.number) {
                OperandError(w + " (a branch distance must be a number)", InstructionPlace());
                return false;
            }
            if (TruncateToInt(*o.cell) == 0) {
                OperandError(w + " (a branch to itself)", InstructionPlace());
                return false;
            }
        } else if (kind == 'a' || kind == 'W') {
            if (o.number) {
                OperandError(w + " (an array must be a variable)", InstructionPlace());
                return false;
            }
        } else if (kind == 'i') {
            // Indexed access is not checked when it runs, so only a fixed
            // index inside the array is safe.
            const double position = std::trunc(*o.cell - 0.9);
            if (!o.number || !(position >= 0.0 && position < static_cast<double>(array->length))) {
                OperandError(w + " (an array index must be a number inside the array)",
                             InstructionPlace());
                return false;
            }
        }
    }
    if (mnemonic == "hlg") haveHlg = true;
    if (mnemonic == "flk") haveFlk = true;
    return true;
}

bool OldModelReader::ReadInstructions(const std::function<Instruction*(const char*, double*, double*, double*)>& add,
                                      bool dynamic)
{
    int count = 0;
    std::string_view word;
    if (!words.Next(word)) {
        SectionError(lastSection.c_str(), words.LineHere(), "the file ends before the number of instructions");
        return false;
    }
    words.PutBack(word);
    if (!words.Integer(count) || count < 0) {
        SectionError(lastSection.c_str(), lastSectionLine, CountPlace(word, "instructions"));
        return false;
    }
    std::string mnemonic;
    for (int i = 0; i < count; ++i) {
        if (!words.Next(word)) {
            SectionError(lastSection.c_str(), words.LineHere(),
                         "the file ends before instruction " + std::to_string(i + 1) + " of " +
                             std::to_string(count));
            return false;
        }
        if (Stopped()) return false;
        instructionLine = words.LineOf(word);
        mnemonic.assign(word);
        OldModelWords::OperandWords line;
        if (!words.RestOfLine(line)) {
            // Cut at the limit, the line would be another instruction.
            const std::string text = "Error in instruction line: more than " +
                                     std::to_string(OldModelWords::kMaxOperandsLength) +
                                     " characters after the mnemonic" + InstructionPlace();
            PostLogError(text.c_str());
            return false;
        }
        if (line.count > 3) {
            OperandError(std::string(line.extra) + " (a word after the operands of \"" + mnemonic + "\")",
                         InstructionPlace());
            return false;
        }
        const std::string_view (&w)[3] = line.words;
        const bool table = ReadsTableFileName(mnemonic.c_str());
        if (!line.unclosed.empty() && !(table && line.unclosed.data() == w[1].data())) {
            OperandError(std::string(line.unclosed.substr(0, 200)) + " (a double quote left open)",
                         InstructionPlace());
            return false;
        }
        Operand operands[3];
        for (int k = 0; k < 3; ++k) {
            const bool read = table && k == 1 ? ReadTableName(w[k], line.unclosed, operands[k])
                                              : ReadOperand(w[k], operands[k]);
            if (!read) return false;
        }
        if (!CheckShape(mnemonic, w, operands)) return false;
        // The engine looks for crossings among the dynamic instructions
        // only: elsewhere an event would be seen at step ends, late.
        if (!dynamic && IsOldEventInstruction(mnemonic.c_str())) {
            const std::string text = "Error in instruction line: \"" + mnemonic +
                                     "\" is an event instruction, which only the #Edynamic section takes" +
                                     InstructionPlace();
            PostLogError(text.c_str());
            return false;
        }
        if (dynamic && operands[0].cell) {
            const OldInstructionShape* shape = FindOldInstructionShape(mnemonic.c_str());
            const char kind = shape && shape->operands ? shape->operands[0] : '-';
            if (kind == 'w' || kind == 'o' || kind == 'W')
                dynamicWrites.emplace_back(operands[0].cell, kind == 'W' ? operands[0].length : 1);
        }
        // A model file that loads must be the model that runs: an
        // instruction the engine does not take fails the load.
        if (!add(mnemonic.c_str(), operands[0].cell, operands[1].cell, operands[2].cell)) {
            std::string text = "Error adding instruction \"" + mnemonic + "\"" + InstructionPlace();
            PostLogError(text.c_str());
            return false;
        }
    }
    return true;
}

int OldModelReader::Load()
{
    const BoundObject<Simulator>& sim = model.boundSimulator;
    std::string_view w1, w2, w3, w4;
    int number = 0;
    if (!words.Next(w1) || !words.Next(w2) || !words.Next(w3) || !words.Next(w4)) {
        const std::string text = "Error loading model: the model file ends at line " +
                                 std::to_string(words.LineHere()) +
                                 " before its header \"Model NAME version NUMBER\" is whole";
        PostLogError(text.c_str());
        return 0;
    }
    words.PutBack(w4);
    if (!words.Integer(number) && w2[0] != '#' && w3[0] != '#') {
        // A name with a blank in it, or a version that is no whole number.
        const std::string text = "Error in model file header at line 1: \"" + words.WordsToLineEnd(w1, w4) +
                                 "\" is not \"Model NAME version NUMBER\": NUMBER \"" +
                                 std::string(w4.substr(0, 64)) + "\" is not a whole number";
        PostLogError(text.c_str());
        return 0;
    }
    // A header short of a word takes the first section's words for its own.
    if (w2[0] == '#' || w3[0] == '#') {
        const std::string text = "Error in model file header at line 1: \"" + words.WordsFrom(w1, 3) +
                                 "\" is not \"Model NAME version NUMBER\"";
        PostLogError(text.c_str());
        return 0;
    }
    if (ControlCharacterAt(w2) != std::string_view::npos) {
        const std::string text = "Error in model file header at line 1: the model's name \"" + Printable(w2) +
                                 "\" holds a control character, which no name can hold";
        PostLogError(text.c_str());
        return 0;
    }
    model.name = std::string(w2) + std::to_string(number);

    std::vector<Entry> params, inconds, variables, states, rates, depStates, depRates, algLoop, unnamed;
    const DSection sections[] = {
        {"#DParam", "Parameter", false, true, &params},
        {"#DIncond", "Initial Value", false, false, &inconds},
        {"#DVariable", "Variables", true, false, &variables},
        {"#Dstate_ind", "Independent States", false, false, &states},
        {"#DRate_ind", "Independent Rates", false, false, &rates},
        {"#DState_dept", "Dependent States", false, false, &depStates},
        {"#Drate_dept", "Dependent Rates", false, false, &depRates},
        {"#DAlgloop", "Algebraic Loop Variables", false, false, &algLoop},
    };
    int inCondLine = 0, depStateLine = 0, depRateLine = 0, stateLine = 0, rateLine = 0;
    for (const DSection& s : sections) {
        if (!Section(s.header)) continue;
        if (s.entries == &inconds) inCondLine = words.LineHere();
        if (s.entries == &depStates) depStateLine = words.LineHere();
        if (s.entries == &depRates) depRateLine = words.LineHere();
        if (s.entries == &states) stateLine = words.LineHere();
        if (s.entries == &rates) rateLine = words.LineHere();
        if (!ReadEntries(s.error, s.realOnly, s.oneName, *s.entries)) return 0;
    }
    const int nI = static_cast<int>(states.size());
    const int nD = static_cast<int>(depStates.size());
    const int nA = static_cast<int>(algLoop.size());
    // The initial values are the whole initial vector (states, then
    // dependent rates, then loop variables), or those of the states only,
    // the reader naming the others after their variables, or none.
    const std::size_t wholeVector = static_cast<std::size_t>(nI + nD + nA);
    const bool namesTheWholeVector = inconds.size() == wholeVector && wholeVector > states.size();
    // Checked when the file has been read to its end: a slip that leaves
    // words unread makes the counts and names meaningless, and is told
    // first.
    auto checkDeclarations = [&]() -> bool {
        // The k-th rate is the rate of the k-th state: a state without one
        // would never be integrated, a rate without a state is no column.
        if (rates.size() != states.size()) {
            SectionError("Independent Rates", rateLine ? rateLine : stateLine,
                         Count(rates.size(), "rate") + " for " + Count(states.size(), "state") +
                             " (#Dstate_ind): declare one rate per state");
            return false;
        }
        // The k-th dependent rate is the rate of the k-th dependent state; one
        // without the other would be left out of the model without a word.
        if (depRates.size() != depStates.size()) {
            SectionError("Dependent Rates", depRateLine ? depRateLine : depStateLine,
                         Count(depRates.size(), "dependent rate") + " for " +
                             Count(depStates.size(), "dependent state") +
                             " (#DState_dept): declare one rate per dependent state");
            return false;
        }
        if (!inconds.empty() && inconds.size() != states.size() && inconds.size() != wholeVector) {
            std::string detail = Count(inconds.size(), "initial value") + " for " + Count(states.size(), "state") +
                                 " (#Dstate_ind)";
            if (nD + nA == 0) {
                detail += ": declare one per state";
            } else {
                detail += ", " + Count(depRates.size(), "dependent rate") + " (#Drate_dept) and " +
                          Count(algLoop.size(), "loop variable") + " (#DAlgloop): declare " + std::to_string(nI) +
                          ", one per state, or " + std::to_string(wholeVector) +
                          ", one per state, dependent rate and loop variable";
            }
            SectionError("Initial Value", inCondLine, detail);
            return false;
        }
        return CheckNamesOnce(sections, nI, nD);
    };
    if (Stopped()) return 0;
    Simulator* s = sim.Get();
    if (!sim.Call(0, [&](Simulator& e) { return AllocateSimulatorStates(e, nI, nD, nA, 0); })) {
        PostLogError("Error Allocating memory");
        return 0;
    }
    model.initialStateBase = s->GetKorvexInitialStates();
    model.initialStateSize = nI + nD + nA;
    struct BaseOf {
        Model::ListId list;
        double* base;
        long size;
    } kernelBases[] = {
        {Model::States, s->GetKorvexIndepStates(), nI},
        {Model::Rates, s->GetKorvexIndepRates(), nI},
        {Model::DependentStates, s->GetKorvexDepStates(), nD},
        {Model::DependentRates, s->GetKorvexDepRates(), nD},
        {Model::AlgLoopIn, s->GetKorvexAlgLoopIn(), nA},
        {Model::AlgLoopOut, s->GetKorvexAlgLoopOut(), nA},
    };
    for (const BaseOf& b : kernelBases) {
        model.bases[b.list] = b.base;
        model.baseSizes[b.list] = b.base ? b.size : 0;
    }

    auto newArray = [&](std::size_t n) {
        model.oldFormatArrays.push_back(std::make_unique<double[]>(n ? n : 1));
        return model.oldFormatArrays.back().get();
    };
    double* paramCells = newArray(params.size());
    double* variableCells = newArray(variables.size());
    model.bases[Model::Parameters] = paramCells;
    model.baseSizes[Model::Parameters] = static_cast<long>(params.size());
    model.bases[Model::PlainVariables] = variableCells;
    model.baseSizes[Model::PlainVariables] = static_cast<long>(variables.size());

    auto declare = [&](Model::ListId list, char kind, const Entry& e, int index, double* cell, int flag) {
        auto* v = new Variable(e.names[0].c_str(), index, cell, e.type, kind, flag, "");
        for (std::size_t k = 1; k < e.names.size(); ++k) v->AddName(e.names[k].c_str(), 0);
        model.lists[list].push_back(v);
    };
    double* initial = model.initialStateBase;
    int initialCount = 0;
    // The initial cells of the states, then those of the dependent states
    // and of the loop variables, each group from its own first cell.
    auto declareInitial = [&](const Entry& e, int cell) {
        if (cell >= model.initialStateSize) return;
        declare(Model::InitialValues, 'I', e, initialCount, initial + cell, 1);
        ++initialCount;
    };
    for (std::size_t j = 0; j < params.size(); ++j)
        declare(Model::Parameters, 'P', params[j], static_cast<int>(j), paramCells + j, 1);
    for (std::size_t j = 0; j < inconds.size(); ++j) declareInitial(inconds[j], static_cast<int>(j));
    for (std::size_t j = 0; j < variables.size(); ++j)
        declare(Model::PlainVariables, 'V', variables[j], static_cast<int>(j) + 1, variableCells + j, 0);
    auto declareAll = [&](Model::ListId list, char kind, const std::vector<Entry>& entries) {
        for (std::size_t j = 0; j < entries.size() && static_cast<long>(j) < model.baseSizes[list]; ++j)
            declare(list, kind, entries[j], static_cast<int>(j), model.bases[list] + j, 0);
    };
    declareAll(Model::States, 's', states);
    declareAll(Model::Rates, 'R', rates);
    declareAll(Model::DependentStates, 'S', depStates);
    declareAll(Model::DependentRates, 'r', depRates);
    // Named by #DIncond, the further initial values take no second name.
    if (!namesTheWholeVector)
        for (std::size_t j = 0; j < depRates.size(); ++j) declareInitial(depRates[j], nI + static_cast<int>(j));
    declareAll(Model::AlgLoopIn, 'A', algLoop);
    if (!namesTheWholeVector)
        for (std::size_t j = 0; j < algLoop.size(); ++j)
            declareInitial(algLoop[j], nI + nD + static_cast<int>(j));
    model.description.modelName = model.name;
    const std::pair<char, const std::vector<Entry>*> described[] = {
        {'P', &params}, {'I', &inconds},   {'V', &variables}, {'s', &states},
        {'R', &rates},  {'S', &depStates}, {'r', &depRates},  {'A', &algLoop}};
    for (const auto& [kind, entries] : described)
        for (const Entry& e : *entries) model.description.Declare(kind, e.type, e.names);

    if (Stopped()) return 0;
    if (Section("#DUnnamed")) {
        if (!ReadEntries("Unnamed Variables", true, false, unnamed, false)) return 0;
    }
    double* unnamedCells = newArray(unnamed.size());

    letters['P'] = {paramCells, static_cast<long>(params.size())};
    letters['V'] = {variableCells, static_cast<long>(variables.size())};
    letters['U'] = {unnamedCells, static_cast<long>(unnamed.size())};
    letters['s'] = {model.bases[Model::States], model.baseSizes[Model::States]};
    letters['R'] = {model.bases[Model::Rates], model.baseSizes[Model::Rates]};
    letters['S'] = {model.bases[Model::DependentStates], model.baseSizes[Model::DependentStates]};
    letters['r'] = {model.bases[Model::DependentRates], model.baseSizes[Model::DependentRates]};
    letters['a'] = {model.bases[Model::AlgLoopIn], model.baseSizes[Model::AlgLoopIn]};
    letters['A'] = {model.bases[Model::AlgLoopOut], model.baseSizes[Model::AlgLoopOut]};

    // An instruction that cannot be added (whatever it throws) fails the
    // load with its mnemonic named.
    using Adder = Instruction* (Simulator::*)(const char*, double*, double*, double*);
    struct ESection {
        const char* header;
        Adder add;
    } lists[] = {{"#EInitial", &Simulator::AddStaticInstruction},
                 {"#Einputs", &Simulator::AddInputInstruction},
                 {"#Edynamic", &Simulator::AddDynamicInstruction},
                 {"#Eoutputs", &Simulator::AddOutputInstruction}};
    constexpr Instruction* kNone = nullptr;
    for (const ESection& e : lists) {
        if (!Section(e.header)) continue;
        if (!ReadInstructions([&](const char* m, double* p, double* q, double* r) {
                return sim.Call(kNone, [&](Simulator& target) { return (target.*e.add)(m, p, q, r); });
            }, std::string_view(e.header) == "#Edynamic"))
            return 0;
    }
    if (Section("#Ediscrete")) {
        model.discreteSystem = sim.Call(-1, [](Simulator& target) {
            MyCString name("Discrete System");
            return target.CreateDiscreteSystem(name, 0);
        });
        const int system = model.discreteSystem;
        if (!ReadInstructions([&](const char* m, double* p, double* q, double* r) {
                return sim.Call(kNone,
                                [&](Simulator& target) { return target.AddDiscreteInstruction(system, m, p, q, r); });
            }))
            return 0;
    }
    if (Stopped() || !CheckReadToTheEnd() || !checkDeclarations()) return 0;
    WarnUnwrittenRates(rates);
    return 1;
}

namespace {

// No model file comes near this; a larger one is refused instead of read
// until memory runs out.
constexpr std::size_t kMaxModelFileBytes = std::size_t(1) << 30;

}  // namespace

Model::LoadMark::LoadMark(Model& model) : state(model.loadState)
{
    int none = NotLoading;
    owner = state.compare_exchange_strong(none, LoadWaiting);
}

Model::LoadMark::~LoadMark()
{
    if (owner) state.store(NotLoading);
}

bool Model::LoadMark::BeginReading()
{
    int waiting = LoadWaiting;
    return !owner || state.compare_exchange_strong(waiting, Loading);
}

bool Model::LoadMark::Stopped() const { return owner && state.load() == LoadStopRequested; }

int Model::LoadOldModel(const char* file)
{
    // Marked before the wait for the lock: a stop asked for at any moment
    // from here on ends this load.
    LoadMark mark(*this);
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, *this, "LoadModel")) return 0;
    LogErrorCapture capture;
    int loaded = 0;
    if (!mark.BeginReading())
        PostLogError("Loading of the model stopped");
    else
        loaded = ReadOldModelFile(file);
    // A stop that came after the last look ends the load all the same.
    if (loaded && mark.Stopped()) {
        PostLogError("Loading of the model stopped");
        loaded = 0;
    }
    if (loaded) {
        loadIncomplete = false;
        PostLogInfo("Model loaded successfully");
    }
    SetCommandErrors(capture.Errors());
    return loaded;
}

bool Model::MayStartRun()
{
    if (!loadIncomplete) return true;
    PostLogError(("The model \"" + name + "\" cannot be run: its model file did not load (load it again)").c_str());
    return false;
}

int Model::ReadOldModelFile(const char* file)
{
    runState = RunIdle;
    if (!file || !*file) {
        // No file dialog on this platform yet: the caller must name the file.
        PostLogError("Error loading model");
        return 0;
    }
    std::string text = std::string("Loading Model File: \"") + file + "\"";
    PostLogInfo(text.c_str());
    hierarchySeparator = '`';
    std::string contents, why;
    if (!platform::ReadRegularFile(file, kMaxModelFileBytes, contents, why)) {
        PostLogError(why.c_str());
        PostLogError("Error loading model");
        return 0;
    }
    // A large file takes a while to read: a stop asked for meanwhile leaves
    // the model as it was.
    if (loadState.load() == LoadStopRequested) {
        PostLogError("Loading of the model stopped");
        return 0;
    }
    modelFile = file;
    // The experiment's settings stay with the model loaded next, its export
    // data among them: the data file stays beside the experiment that
    // named it, not in the process's folder.
    if (!experimentFile.empty() && dataFiles) dataFiles->SetReferencePath(experimentFile);
    experimentFile.clear();
    boundSimulator.Call([](Simulator& s) { s.ClearInstructions(); });
    // From here the old model is gone: only a whole load makes one again.
    loadIncomplete = true;
    ClearModelData(1);
    // The trace says when the entries begin (the stop checks wait for it).
    platform::Trace("load pass: the model's entries read");
    OldModelReader reader(*this, contents);
    return reader.Load() ? 1 : 0;
}
