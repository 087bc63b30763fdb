// The older plot file.

#include "simulator/experiment/oldplotfile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/numberfield.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/olderwords.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"

namespace {

constexpr const char* kKind = "plot file";
// The file gives a scaling for each Y axis but none for X, so this fixed value is what the X axis
// gets.
constexpr int kClipToBounds = 3;
constexpr int kDottedLine = 5;

// Holds one curve between parsing and plotting. The whole numbers are long because
// PlotWords::Whole writes a long; ReadBlock limits them to the int range or less.
struct CurveBlock {
    std::string source, name, label;
    long line = 0;  // of its "#Oyaxis"
    // Stays 0 unless the label flag brought a label word, so a nonzero value also tells that such
    // a word was read.
    long labelLine = 0;
    double minimum = 0.0, maximum = 0.0;
    long colour = 0, lineFlag = 0, scaling = 0, labelFlag = 0;
};

// The words of the file read one after the other as the older reader reads
// them, each refusal with the place of the word it expected.
class PlotWords {
public:
    // The last line is the count of newlines plus one, so "a\nb\n" gives 3. Refuse uses it as the
    // upper limit of the line it reports.
    PlotWords(const std::string& file, const std::string& contents)
        : file(file), words(SplitOlderWords(contents)),
          lastLine(1 + static_cast<long>(std::count(contents.begin(), contents.end(), '\n')))
    {
    }

    bool AtEnd() const { return at >= words.size(); }
    long FirstLine() const { return words.empty() ? 1 : words[0].line; }
    const OlderWord* Peek() const { return AtEnd() ? nullptr : &words[at]; }
    // There is no bounds check here: callers test AtEnd first. The word list is not changed after
    // construction, so the returned reference holds as long as this reader does.
    const OlderWord& Next() { return words[at++]; }
    std::size_t Position() const { return at; }

    // "message (the plot file "F" at line N): what is expected, where WORD
    // (at line M) stands", N the line of the word before the one expected.
    void Refuse(const char* message, const std::string& expected)
    {
        const long line = at == 0 ? 1 : words[at - 1].line;
        // At the end of the words there is no line to show, and words[at] must not be touched.
        const std::string found =
            OlderWordsFrom(words, at, 1) + (AtEnd() ? "" : " (at line " + std::to_string(words[at].line) + ")");
        PostLogError((std::string(message) + " (" + OlderRefusalPlace(kKind, file, std::min(line, lastLine)) + "): " +
                      expected + " is expected, where " + found + " stands")
                         .c_str());
    }
    void Warn(long line, const std::string& detail)
    {
        PostLogWarning((OlderPlace(kKind, file, line) + ": " + detail).c_str());
    }

    // Real and Whole step forward only on success. A word that fails stays unread, so a Refuse
    // called straight afterwards shows that very word as the one found.
    bool Real(double& value)
    {
        if (AtEnd() || platform::ReadDoubleField(words[at].text, value) != platform::FieldResult::FieldRead)
            return false;
        ++at;
        return true;
    }
    bool Whole(long min, long max, long& value)
    {
        if (AtEnd() || platform::ReadWholeField(words[at].text, min, max, value) != platform::FieldResult::FieldRead)
            return false;
        ++at;
        return true;
    }

    // A reference, not a copy: the caller's file name must outlive the reader.
    const std::string& file;

private:
    std::vector<OlderWord> words;
    long lastLine;
    std::size_t at = 0;
};

// One curve's block after its "#Oyaxis": SOURCE NAME MIN MAX COLOUR LINE
// UNUSED SCALING LABELFLAG, and the label word when the flag is set.
bool ReadBlock(PlotWords& in, CurveBlock& b)
{
    const char* const message = "Error reading y-axis values";
    long unused = 0;
    if (in.AtEnd()) {
        in.Refuse(message, "the source word of the curve");
        return false;
    }
    b.source = in.Next().text;
    // A word beginning with '#' is taken for a key, so a block without its name is refused here
    // instead of taking the next "#Oyaxis" as a variable.
    if (in.AtEnd() || in.Peek()->text[0] == '#') {
        in.Refuse(message, "the name of the curve's Y variable");
        return false;
    }
    b.name = in.Next().text;
    // One row for each number in the order of the file, with exactly one of whole and real set.
    // The order is the file format: a row moved or left out shifts every later field onto the
    // wrong word.
    const struct {
        const char* what;
        long* whole;  // null: a finite number
        double* real;
        long min, max;
    } fields[] = {
        {"the Y minimum, a finite number,", nullptr, &b.minimum, 0, 0},
        {"the Y maximum, a finite number,", nullptr, &b.maximum, 0, 0},
        {"the colour number, a whole number,", &b.colour, nullptr, INT_MIN, INT_MAX},
        {"the line flag, a whole number,", &b.lineFlag, nullptr, INT_MIN, INT_MAX},
        {"a whole number (not used)", &unused, nullptr, INT_MIN, INT_MAX},
        {"the Y-axis scaling, a whole number from 0 to 3,", &b.scaling, nullptr, 0, 3},
        {"the label flag, a whole number,", &b.labelFlag, nullptr, INT_MIN, INT_MAX},
    };
    for (const auto& f : fields) {
        // Stops at the first field that fails. With "0 x 0 10 3 1 0 5 0" the source, name, bounds,
        // colour, line flag and unused number are taken, then the scaling 5 is outside 0 to 3 and
        // is refused.
        if (f.whole ? !in.Whole(f.min, f.max, *f.whole) : !in.Real(*f.real)) {
            in.Refuse(message, f.what);
            return false;
        }
    }
    if (b.labelFlag != 0) {
        // Any nonzero flag asks for a label word. Only "#Oyaxis" is turned down; another word
        // beginning with '#' is accepted as a label.
        if (in.AtEnd() || in.Peek()->text == "#Oyaxis") {
            in.Refuse(message, "the label word of the curve (its label flag is " + std::to_string(b.labelFlag) + ")");
            return false;
        }
        b.labelLine = in.Peek()->line;
        b.label = in.Next().text;
    }
    return true;
}

void ApplyBlock(int plot, int curve, const CurveBlock& b, double* cell)
{
    PlotSetCurveYVariable(plot, curve, b.name.c_str(), cell);
    if (GraphPlot* g = GraphPlotFromIndex(plot)) g->SetSharedYAxis(0);
    PlotSetCurveYAxisBounds(plot, curve, b.minimum, b.maximum);
    const int n = static_cast<int>(std::size(kCurveColors));
    // Wraps any colour number into the table, negative ones too, since % keeps the sign of its
    // left side: -1 gives n - 1, n gives 0.
    const draw::COLORREF colour = kCurveColors[((b.colour % n) + n) % n];
    PlotSetCurveColor(plot, curve, colour);
    PlotSetCurveTickColor(plot, curve, colour);
    // Only a zero flag sets a style; any other value leaves the one the new curve came with.
    if (b.lineFlag == 0) PlotSetCurveLineStyle(plot, curve, kDottedLine);
    PlotSetCurveYAxisScaling(plot, curve, static_cast<int>(b.scaling));
    if (!b.label.empty()) PlotSetCurveYAxisLabel(plot, curve, b.label.c_str());
}

}  // namespace

// Works in two phases. The X part and all curve blocks are parsed and their variables looked up
// first; only then is the plot registered and filled. The earlier loaded plots are cleared before
// the file is opened, so they are gone even when the result is -1.
int ReadOldPlotFile(Model& model, const std::string& file)
{
    // The set replaces the plots of the experiment loaded before it.
    model.ClearLoadedPlots();
    std::string contents;
    const int read = ReadExperimentInput(file, contents);
    if (read == 0) PostLogError(("Could not open file (the plot file \"" + file.substr(0, 1000) + "\")").c_str());
    // Only a result of 0 is reported above; any other result but 1 ends the reading with no
    // message from this function.
    if (read != 1) return -1;
    // Words by their count: four of heading, "#Oxaxis", the X variable, its
    // bounds and a whole number; then the curves' blocks.
    PlotWords in(file, contents);
    // The heading words are skipped unchecked. A shorter file ends the loop early, and the test
    // below refuses it.
    for (int i = 0; i < 4 && !in.AtEnd(); ++i) in.Next();
    if (in.Position() < 4 || in.AtEnd() || in.Peek()->text != "#Oxaxis") {
        in.Refuse("Error reading x-axis values", "\"#Oxaxis\" (the fifth word, after a heading of four from line " +
                                                     std::to_string(in.FirstLine()) + ")");
        return -1;
    }
    in.Next();
    if (in.AtEnd() || (in.Peek()->text[0] == '#' && in.Peek()->text != "#Otime")) {
        in.Refuse("Error reading x-axis values", "the X variable's name or \"#Otime\"");
        return -1;
    }
    // Kept before the word is consumed, because the variable is looked up only after the numbers
    // behind it have been read.
    const long xLine = in.Peek()->line;
    std::string xName = in.Next().text;
    double xMinimum = 0.0, xMaximum = 0.0;
    long unused = 0;
    if (!in.Real(xMinimum)) {
        in.Refuse("Error reading x-axis values", "the X minimum, a finite number,");
        return -1;
    }
    if (!in.Real(xMaximum)) {
        in.Refuse("Error reading x-axis values", "the X maximum, a finite number,");
        return -1;
    }
    // Read only to keep the count of words right; the value is dropped.
    if (!in.Whole(INT_MIN, INT_MAX, unused)) {
        in.Refuse("Error reading x-axis values", "a whole number (not used)");
        return -1;
    }
    if (xName == "#Otime") xName = "time";
    double* xCell = model.FindStorage(xName);
    if (!xCell) {
        PostLogError(("Variable not in model (the X variable \"" + xName.substr(0, 1000) + "\", " +
                      OlderRefusalPlace(kKind, file, xLine) + ")")
                         .c_str());
        return -1;
    }
    // Every block is read before the plot is made: a block that cannot be
    // read leaves no plot with the curves before it, nobody's plot.
    std::vector<CurveBlock> blocks;
    // Runs parallel to blocks: cells[i] is the storage of the variable named in blocks[i], so both
    // must grow together.
    std::vector<double*> cells;
    while (!in.AtEnd()) {
        // Each curve looks its variable up among all of the model's: a load
        // asked to stop ends at the next one.
        if (model.LoadStopAsked()) return -1;
        // Another word can stand here right after the X part, or as the second stray word after a
        // block, since the first one is taken as the label below.
        if (in.Peek()->text != "#Oyaxis") {
            in.Refuse("Error reading y-axis values", "\"#Oyaxis\" (a curve's block)");
            return -1;
        }
        CurveBlock block;
        block.line = in.Next().line;
        if (!ReadBlock(in, block)) return -1;
        // A word after the block that is not the next block is its label,
        // written on a line of its own ('_' for blanks).
        if (!in.AtEnd() && in.Peek()->text != "#Oyaxis") {
            const OlderWord& label = in.Next();
            if (label.line == block.line || (block.labelLine && label.line == block.labelLine))
                in.Warn(label.line, "the label \"" + label.text.substr(0, 200) + "\" is read after the curve's block "
                                    "on its line, where a label on a line of its own is expected");
            if (!block.label.empty())
                in.Warn(label.line, "the curve of line " + std::to_string(block.line) + " has the label \"" +
                                        block.label.substr(0, 200) + "\" and then \"" + label.text.substr(0, 200) +
                                        "\": the last is kept");
            // Replaces a label given by the flag. Only this form has its underscores turned to
            // blanks, so "Blood_pressure" becomes "Blood pressure", while a flagged label keeps
            // them.
            block.label = label.text;
            std::replace(block.label.begin(), block.label.end(), '_', ' ');
        }
        double* cell = model.FindStorage(block.name);
        if (!cell) {
            PostLogError(("Plot Variable : " + block.name.substr(0, 1000) + " not in model (" +
                          OlderRefusalPlace(kKind, file, block.line) + ")")
                             .c_str());
            return -1;
        }
        // Repeats are allowed and only warned about, once for each earlier curve: a third curve of
        // the same variable gives two warnings.
        for (const CurveBlock& before : blocks)
            if (before.name == block.name)
                in.Warn(block.line, "the curve of \"" + block.name.substr(0, 200) + "\" at line " +
                                        std::to_string(block.line) + " plots the variable of the curve at line " +
                                        std::to_string(before.line) + " again");
        blocks.push_back(block);
        cells.push_back(cell);
    }
    PlotManager* plots = model.GetBoundPlotManager();
    // Without a plot manager the index is -1, the same value handed to GuardedExport as its
    // fallback, so one test covers both.
    const int plot = plots ? GuardedExport(-1, [&] { return RegisterNewPlot(GraphPlotTable, *plots, plots->CreateGraphPlot()); })
                           : -1;
    if (plot < 0) return -1;
    model.AddLoadedPlots({plot});
    SetPlotTitle(plot, model.GetName().c_str());
    // The first curve is made before the loop because the X settings need a curve index. The loop
    // therefore adds one only from the second block on: three blocks make one call here and two
    // there. A file without blocks still gets this one curve, with X set and no Y variable.
    int curve = PlotAddCurve(plot);
    PlotSetCurveXVariable(plot, curve, xName.c_str(), xCell);
    PlotSetCurveXAxisBounds(plot, curve, xMinimum, xMaximum);
    PlotSetCurveXAxisScaling(plot, curve, kClipToBounds);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const CurveBlock& b = blocks[i];
        if (i > 0) curve = PlotAddCurve(plot);
        // The source is checked only now, so this warning appears just for files whose blocks were
        // all accepted. The curve is plotted from the model's variable either way.
        if (b.source != "0")
            PostLogWarning(("Reading from file not supported for old style experiments (" +
                            OlderPlace(kKind, file, b.line) + ": the curve's source \"" + b.source.substr(0, 200) +
                            "\" is read as \"0\", the model)")
                               .c_str());
        ApplyBlock(plot, curve, b, cells[i]);
    }
    return plot;
}
