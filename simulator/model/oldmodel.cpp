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

#include <sys/stat.h>

#include "kernel/instruction.h"
#include "platform/inputfile.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/model.h"
#include "simulator/model/oldmodeloperands.h"
#include "simulator/model/tables.h"

namespace {

struct Entry {
    int type = 0;
    std::vector<std::string> names;
};

// The words of a model file, read from its whole text as a stream of the
// "C" locale would read them: separated by spaces, tabs, line breaks, CR,
// VT and FF. One word may be put back.
class WordReader {
public:
    explicit WordReader(std::string_view text) : text_(text) {}
    bool Next(std::string_view& word)
    {
        if (hasPending_) {
            word = pending_;
            hasPending_ = false;
            return true;
        }
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
        if (at_ == text_.size()) return false;
        const std::size_t begin = at_;
        while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
        word = text_.substr(begin, at_ - begin);
        return true;
    }
    void PutBack(std::string_view word)
    {
        pending_ = word;
        hasPending_ = true;
    }
    // The line (from 1) of a word of the text, or of where the reader stands.
    int LineOf(std::string_view word) const { return LineAt(static_cast<std::size_t>(word.data() - text_.data())); }
    int LineHere() const { return LineAt(at_); }
    // The word and up to `more` words after it, as they stand in the text.
    std::string WordsFrom(std::string_view word, int more) const
    {
        std::size_t at = static_cast<std::size_t>(word.data() - text_.data()) + word.size();
        std::string words(word);
        for (int n = 0; n < more; ++n) {
            while (at < text_.size() && IsSpace(text_[at])) ++at;
            if (at == text_.size()) break;
            const std::size_t begin = at;
            while (at < text_.size() && !IsSpace(text_[at])) ++at;
            words += ' ';
            words.append(text_.substr(begin, at - begin));
        }
        return words.size() > 200 ? words.substr(0, 200) + "..." : words;
    }
    bool Integer(int& value)
    {
        std::string_view word;
        if (!Next(word)) return false;
        const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
        return r.ec == std::errc() && r.ptr == word.data() + word.size();
    }
    // The first three words of the rest of the current line (a word put
    // back first), of which only the first 4096 characters count; the
    // reader goes on at the next line.
    void RestOfLineWords(std::string_view (&words)[3])
    {
        int n = 0;
        for (std::string_view& w : words) w = {};
        if (hasPending_) {
            words[n++] = pending_;
            hasPending_ = false;
        }
        std::size_t lineEnd = text_.find('\n', at_);
        if (lineEnd == std::string_view::npos) lineEnd = text_.size();
        std::string_view rest = text_.substr(at_, std::min<std::size_t>(lineEnd - at_, 4096));
        at_ = lineEnd == text_.size() ? lineEnd : lineEnd + 1;
        std::size_t i = 0;
        while (n < 3) {
            while (i < rest.size() && IsSpace(rest[i])) ++i;
            if (i == rest.size()) break;
            const std::size_t begin = i;
            while (i < rest.size() && !IsSpace(rest[i])) ++i;
            words[n++] = rest.substr(begin, i - begin);
        }
    }

private:
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    int LineAt(std::size_t offset) const
    {
        const std::size_t end = std::min(offset, text_.size());
        return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string_view pending_;
    bool hasPending_ = false;
};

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
    };
    bool ReadInstructions(const std::function<Instruction*(const char*, double*, double*, double*)>& add);
    bool ReadOperand(std::string_view word, Operand& operand);
    // A cell for a number operand: numbers live in blocks of the model's
    // arrays, which keep their place for as long as the model.
    double* NewConstant(double value);
    bool CheckShape(const std::string& mnemonic, const std::string_view (&words)[3], const Operand (&operands)[3]);
    bool Section(const char* header);

    Model& model;
    WordReader words;
    std::string_view current;
    bool haveCurrent = false;
    // The last section read, its header as written, and the line of the
    // instruction being read.
    std::string lastSection = "header";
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
};

bool OldModelReader::Section(const char* header)
{
    if (!haveCurrent) haveCurrent = words.Next(current);
    if (!haveCurrent || current != header) return false;
    haveCurrent = false;
    lastSection = header;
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
        SectionError(section, words.LineOf(word), "\"" + std::string(word) + "\" is not a number of entries");
        return false;
    }
    for (int j = 0; j < count; ++j) {
        const std::string which = "entry " + std::to_string(j + 1) + " of " + std::to_string(count);
        if (!words.Next(word)) {
            SectionError(section, words.LineHere(), "the file ends before " + which);
            return false;
        }
        const int line = words.LineOf(word);
        Entry e;
        e.type = TypeOfWord(word);
        if (e.type < 0 || (realOnly && e.type != 0)) {
            SectionError(section, line,
                         "\"" + std::string(word) + "\" is not a type word " +
                             (realOnly ? "of this section (#real)" : "(#real, #int, #bool, #string)") + " at " +
                             which);
            return false;
        }
        while (words.Next(word)) {
            if (word[0] == '#') {
                words.PutBack(word);
                break;
            }
            e.names.emplace_back(word);
        }
        if ((named && e.names.empty()) || (oneName && e.names.size() != 1)) {
            SectionError(section, line,
                         which + (e.names.empty() ? " has no name" : " has " + std::to_string(e.names.size()) +
                                                                        " names where it takes one"));
            return false;
        }
        entries.push_back(std::move(e));
    }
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
                             words.WordsFrom(rest, 3) + "\" after the " + lastSection +
                             " section is not read (an entry count too small, or a section header misspelt or "
                             "out of order)";
    PostLogError(text.c_str());
    return false;
}

namespace {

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
    if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-') {
        // The whole word is the number, and a finite one: "-0.4abc" is not
        // -0.4 and "1e999" is not 0.
        double value = 0.0;
        const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
        if (r.ec != std::errc() || r.ptr != word.data() + word.size() || !std::isfinite(value)) {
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
    return true;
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
        if (shape->operands[k] == 'a') array = &operands[k];
    for (int k = 0; k < 3; ++k) {
        const char kind = shape->operands[k];
        const Operand& o = operands[k];
        const std::string w(words[k]);
        if (kind == '-') continue;
        if (kind == 'n') {
            // Read as the instruction reads it when it is made; an absent
            // count is 0.
            const int count = o.cell ? TruncateToInt(*o.cell) : 0;
            if (count > (array->cell ? array->length : 0)) {
                OperandError((w.empty() ? std::string("0") : w) + " (more cells than the array holds)",
                             InstructionPlace());
                return false;
            }
            continue;
        }
        // An array with a count may be absent: it then holds no cells.
        if (kind == 'a' && !o.cell && std::strchr(shape->operands, 'n')) continue;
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
        } else if (kind == 'a') {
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

bool OldModelReader::ReadInstructions(const std::function<Instruction*(const char*, double*, double*, double*)>& add)
{
    int count = 0;
    std::string_view word;
    if (!words.Next(word)) {
        SectionError(lastSection.c_str(), words.LineHere(), "the file ends before the number of instructions");
        return false;
    }
    words.PutBack(word);
    if (!words.Integer(count) || count < 0) {
        SectionError(lastSection.c_str(), words.LineOf(word),
                     "\"" + std::string(word) + "\" is not a number of instructions");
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
        instructionLine = words.LineOf(word);
        mnemonic.assign(word);
        std::string_view w[3];
        words.RestOfLineWords(w);
        Operand operands[3];
        for (int k = 0; k < 3; ++k)
            if (!ReadOperand(w[k], operands[k])) return false;
        if (!CheckShape(mnemonic, w, operands)) return false;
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
    std::string_view w1, w2, w3;
    int number = 0;
    if (!words.Next(w1) || !words.Next(w2) || !words.Next(w3) || !words.Integer(number)) {
        PostLogError("Error loading model");
        return 0;
    }
    // A header short of a word takes the first section's words for its own.
    if (w2[0] == '#' || w3[0] == '#') {
        const std::string text = "Error in model file header at line 1: \"" + words.WordsFrom(w1, 3) +
                                 "\" is not \"Model NAME version NUMBER\"";
        PostLogError(text.c_str());
        return 0;
    }
    model.name = std::string(w2) + std::to_string(number);

    std::vector<Entry> params, inconds, variables, states, rates, depStates, depRates, algLoop, unnamed;
    struct DSection {
        const char* header;
        const char* error;  // the section's name in its errors
        bool realOnly;
        bool oneName;
        std::vector<Entry>* entries;
    } sections[] = {
        {"#DParam", "Parameter", false, true, &params},
        {"#DIncond", "Initial Value", false, false, &inconds},
        {"#DVariable", "Variables", true, false, &variables},
        {"#Dstate_ind", "Independent States", false, false, &states},
        {"#DRate_ind", "Independent Rates", false, false, &rates},
        {"#DState_dept", "Dependent States", false, false, &depStates},
        {"#Drate_dept", "Dependent Rates", false, false, &depRates},
        {"#DAlgloop", "Algebraic Loop Variables", false, false, &algLoop},
    };
    int inCondLine = 0;
    for (const DSection& s : sections) {
        if (!Section(s.header)) continue;
        if (s.entries == &inconds) inCondLine = words.LineHere();
        if (!ReadEntries(s.error, s.realOnly, s.oneName, *s.entries)) return 0;
    }
    const int nI = static_cast<int>(states.size());
    const int nD = static_cast<int>(depStates.size());
    const int nA = static_cast<int>(algLoop.size());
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
    for (std::size_t j = 0; j < depRates.size(); ++j) declareInitial(depRates[j], nI + static_cast<int>(j));
    declareAll(Model::AlgLoopIn, 'A', algLoop);
    for (std::size_t j = 0; j < algLoop.size(); ++j) declareInitial(algLoop[j], nI + nD + static_cast<int>(j));
    model.description.modelName = model.name;
    const std::pair<char, const std::vector<Entry>*> described[] = {
        {'P', &params}, {'I', &inconds},   {'V', &variables}, {'s', &states},
        {'R', &rates},  {'S', &depStates}, {'r', &depRates},  {'A', &algLoop}};
    for (const auto& [kind, entries] : described)
        for (const Entry& e : *entries) model.description.Declare(kind, e.type, e.names);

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
            }))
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
    if (!CheckReadToTheEnd()) return 0;
    // The k-th initial value is the k-th state's: with one too few the last
    // state could not be set, with one too many a name would set nothing. A
    // model that declares none starts every state at 0.
    if (!inconds.empty() && inconds.size() != states.size()) {
        SectionError("Initial Value", inCondLine,
                     std::to_string(inconds.size()) + " initial value" + (inconds.size() == 1 ? "" : "s") +
                         " for " + std::to_string(states.size()) + " state" + (states.size() == 1 ? "" : "s") +
                         " (#Dstate_ind): declare one per state");
        return 0;
    }
    return 1;
}

namespace {

// No model file comes near this; a larger one is refused instead of read
// until memory runs out.
constexpr std::size_t kMaxModelFileBytes = std::size_t(1) << 30;

}  // namespace

int Model::LoadOldModel(const char* file)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;
    LogErrorCapture capture;
    const int loaded = ReadOldModelFile(file);
    SetCommandErrors(capture.Errors());
    return loaded;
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
    modelFile = file;
    experimentFile.clear();
    boundSimulator.Call([](Simulator& s) { s.ClearInstructions(); });
    ClearModelData(1);
    OldModelReader reader(*this, contents);
    if (!reader.Load()) return 0;
    PostLogInfo("Model loaded successfully");
    return 1;
}
