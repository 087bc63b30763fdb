// The MATLAB export of multiple-run results: a script and a data file in
// the folder "matlab" beside the experiment file, then the script is run.
//
// Names and labels come from the model and the experiment path; they are
// made into identifiers and quoted strings here, so that nothing from them
// can become a MATLAB statement of its own.
#include "simulator/multirun/matlabexport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "platform/atomicfile.h"
#include "platform/roundtripnumbers.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multiplerun.h"

void ReplaceCharByUnderscore(std::string& text, char c) { std::replace(text.begin(), text.end(), c, '_'); }

// Builds a new string, so the backslashes put in are not replaced again when c is itself a
// backslash: a\b becomes a\\b.
void ReplaceCharByDoubleBackslash(std::string& text, char c)
{
    std::string out;
    for (char ch : text) out += ch == c ? std::string("\\\\") : std::string(1, ch);
    text = out;
}

void RemoveLabelPunctuation(std::string& text)
{
    static const std::string removed = " !#$%&()*,./:;?@^_`{}~";
    std::erase_if(text, [](char c) { return removed.find(c) != std::string::npos; });
}

std::string MatlabName(const std::string& text, std::vector<std::string>& taken)
{
    std::string name;
    for (unsigned char c : text) name += std::isalnum(c) && c < 128 ? static_cast<char>(c) : '_';
    // MATLAB names start with a letter, so 2x becomes v2x, _a becomes v_a and an empty text
    // becomes v.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = "v" + name;
    std::string unique = name;
    for (int k = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++k)
        unique = name + "_" + std::to_string(k);
    taken.push_back(unique);
    return unique;
}

// Gives the inside of a single-quoted MATLAB string; the caller adds the outer quotes. An
// apostrophe is doubled, so it's becomes it''s and does not end the string early. Line breaks are
// dropped because such a string must end on its line.
std::string MatlabQuoted(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') continue;
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// A backquote becomes two backslashes, as a backslash does, and this has to happen before
// RemoveLabelPunctuation, which would delete it. For example, a\b.c comes out as a\\bc.
std::string MatlabLabel(const std::string& text)
{
    std::string label = text;
    ReplaceCharByDoubleBackslash(label, '\\');
    ReplaceCharByDoubleBackslash(label, '`');
    RemoveLabelPunctuation(label);
    return MatlabQuoted(label);
}

// Uses the classic locale, so the decimal sign is a point whatever locale the program runs in, and
// keeps 13 significant digits.
std::string MatlabNumber(double v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(13);
    s << v;
    return s.str();
}

// The answer comes from looking at the path again and not from create_directories, whose result is
// false for a directory that exists already.
bool EnsureDirectory(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

namespace {

std::string ParameterText(const CMultipleRunParameter& p)
{
    const Variable* v = p.GetVariable();
    return v && !v->auxiliaryText.empty() ? v->auxiliaryText : p.GetName();
}

// The values a parameter took in a sweep, each written so that it reads
// back to the same double: a MATLAB range would make its own values (the
// step added up), not the ones that were run.
std::string SweepValues(const CMultipleRunParameter& p, int steps)
{
    std::string list = "[";
    for (int k = 0; k < steps; ++k) list += (k ? " " : "") + platform::RoundTripText(p.SweepValue(k, steps));
    return list + "]";
}

// A history shorter than the results is filled up with 0, so each line of the data file keeps its
// full number of columns.
double At(const std::vector<double>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; }

}  // namespace

// Each failed check logs one error and returns before a file is written. Script and data are then
// composed in memory according to the run type; the script is written first, then the data, and
// MATLAB is started last.
void CMultipleRun::CreateMatlabPlot()
{
    const CMultipleRunSettings& s = *settings;
    const int type = s.runType;
    if (type < 0 || type > LibraryRun) {
        const std::string kind = type >= 0 && type < RunTypeCount ? kRunTypeKeywords[type] : std::to_string(type);
        host->LogError("The MATLAB export has no plot for a series of the type " + kind +
                       ": it is made for a sweep (MultipleRun), an optimisation or curve fit, a Monte Carlo series "
                       "and a library's series (DLL)");
        return;
    }
    const std::string experiment = host->ExperimentFileName();
    if (experiment.empty()) {
        host->LogError("No experiment name set: Save experiment first");
        return;
    }
    const std::size_t n = s.parameters.size();
    if (n != 1 && n != 2) {
        const char* kind = type == SweepRun ? "surface plot" : type == MonteCarloRunType ? "monte carlo surface plot"
                                                                                         : "trajectory plot";
        host->LogError(std::string("number of parameters incorrect for ") + kind +
                       ". The number must be 1 or 2 parameters/initial values");
        return;
    }
    if (type == SweepRun && n == 2 && s.JoinParameterVariation == 1) {
        host->LogError("Surface plot is only possible when joined parameter variations is disabled");
        return;
    }
    if (!s.resultVariable) {
        host->LogError("No optimization variable chosen, so no surface plot can be created for the selected "
                       "parameters/initial values");
        return;
    }
    const int steps = s.Steps;
    // The sweep's data file must be a full matrix, since load refuses lines of unequal length. The
    // other types write one line per run, so they need no such count.
    if (type == SweepRun && static_cast<std::int64_t>(results.size()) != ExpectedRuns()) {
        host->LogError("Incorrect number of data, maybe the multiple run was interrupted?");
        return;
    }
    const std::string folder = (std::filesystem::path(experiment).parent_path() / "matlab").string();
    if (!EnsureDirectory(folder)) {
        host->LogError("Could not create matlab directory : " + folder);
        return;
    }

    // Shared by the names made below, so that two parameters and a result with equal texts still
    // get different variables.
    std::vector<std::string> taken;
    const CMultipleRunParameter& p1 = *s.parameters[0];
    const std::string P1 = MatlabName(ParameterText(p1), taken), L1 = MatlabLabel(ParameterText(p1));
    std::string P2, L2;
    if (n == 2) {
        P2 = MatlabName(ParameterText(*s.parameters[1]), taken);
        L2 = MatlabLabel(ParameterText(*s.parameters[1]));
    }
    const std::string resultText =
        s.resultVariable->auxiliaryText.empty() ? s.resultVariable->GetName() : s.resultVariable->auxiliaryText;
    const std::string R = MatlabName(resultText, taken), LR = MatlabLabel(resultText);
    const std::string N = std::to_string(results.size());
    // MATLAB counts from 1, the result indices here from 0.
    const std::string Imin = std::to_string(IndexOfMinimumResult() + 1);
    const std::string Imax = std::to_string(IndexOfMaximumResult() + 1);
    const bool two = n == 2;

    std::string script, data, scriptName, dataName, scriptError, scriptMessage;
    std::ostringstream d;
    if (type == SweepRun) {
        // load names the matrix after the data file, so mr.dat gives mr. The file name here, the
        // load line and the variable used in the plots must change together; the same goes for mc
        // and opt below.
        scriptName = "mulrun", dataName = "mr.dat";
        scriptError = "Error creating matlab multiple run file";
        scriptMessage = "Matlab file \"%s\" successfully written";
        script = "load mr.dat;\n" + P1 + " = " + SweepValues(p1, steps) + ";\n";
        if (two) script += P2 + " = " + SweepValues(*s.parameters[1], steps) + ";\n";
        script += "figure (1);\ncla\n";
        if (!two) {
            script += "plot (" + P1 + ", mr);\nxlabel ('" + L1 + "');\nylabel ('" + LR + "');\n";
        } else {
            const std::string labels = "xlabel ('" + L1 + "');\nylabel ('" + L2 + "');\nzlabel ('" + LR + "');\n";
            // surfl and pcolor lay the first vector along the columns of mr and the second along
            // its rows, so the results must be ordered with the first parameter changing fastest.
            script += "colormap (bone);\nsurfl (" + P1 + ", " + P2 + ", mr);\nshading faceted;\nview (130, 30);\n" +
                      labels + "figure (2);\ncla\ncolormap (jet);\npcolor (" + P1 + ", " + P2 +
                      ", mr);\nshading faceted;\n" + labels + "colorbar;\n";
        }
        for (std::size_t k = 0; k < results.size(); ++k) {
            // Starts a new line after every steps values: with steps 3, results 0 to 2 form the
            // first line and 3 to 5 the second.
            if (k > 0) d << (k % static_cast<std::size_t>(steps) == 0 ? "\n" : "\t");
            d << MatlabNumber(results[k]);
        }
    } else if (type == MonteCarloRunType) {
        scriptName = "monte", dataName = "mc.dat";
        scriptError = "Error creating matlab monte carlo result file";
        scriptMessage = "Matlab monte carlo results file \"%s\" successfully written";
        // The column order is result, then parameters, and must match the loop that fills mc.dat
        // below.
        script = "load mc.dat;\n" + R + " = mc(:,1);\n" + P1 + " = mc(:,2);\n";
        if (two) script += P2 + " = mc(:,3);\n";
        script += "figure (1);\nhold on;\n";
        const std::string erase = ", 'EraseMode', 'none');\n";
        // Picks one run out of a column: "gain" and "5" give gain(5). The plots use it to mark the
        // run with the smallest result in green and the one with the largest in yellow, after
        // drawing all runs in red.
        auto at = [](const std::string& v, const std::string& i) { return v + "(" + i + ")"; };
        if (!two) {
            script += "plot (" + P1 + ", " + R + ", 'r.'" + erase;
            script += "plot (" + at(P1, Imin) + ", " + at(R, Imin) + ", 'g.'" + erase;
            script += "plot (" + at(P1, Imax) + ", " + at(R, Imax) + ", 'y.'" + erase;
        } else {
            script += "plot3 (" + P1 + ", " + P2 + ", " + R + ", 'r.'" + erase;
            script += "plot3 (" + at(P1, Imin) + ", " + at(P2, Imin) + ", " + at(R, Imin) + ", 'g.'" + erase;
            script += "plot3 (" + at(P1, Imax) + ", " + at(P2, Imax) + ", " + at(R, Imax) + ", 'y.'" + erase;
            script += "figure (2);\nhold on;\n";
            script += "plot (" + P1 + ", " + P2 + ", 'r.'" + erase;
            script += "plot (" + at(P1, Imin) + ", " + at(P2, Imin) + ", 'g.'" + erase;
            script += "plot (" + at(P1, Imax) + ", " + at(P2, Imax) + ", 'y.'" + erase;
        }
        script += "hold off;\nzoom;\n";
        for (std::size_t k = 0; k < results.size(); ++k) {
            d << MatlabNumber(results[k]) << '\t' << MatlabNumber(At(p1.history, k));
            if (two) d << '\t' << MatlabNumber(At(s.parameters[1]->history, k)) << '\t';
            d << '\n';
        }
    } else {
        scriptName = "optim", dataName = "opt.dat";
        scriptError = "Error creating matlab optimization result file";
        scriptMessage = "Matlab trajectory file \"%s\" successfully written";
        script = "load opt.dat;\n" + P1 + " = opt(:,1);\n";
        script += two ? P2 + " = opt(:,2);\n" + R + " = opt(:,3);\n" : R + " = opt(:,2);\n";
        script += "figure (1);\nhold on;\n";
        const std::string erase = ", 'EraseMode', 'none');\n";
        // N is the number of results, so this picks the last run, which is marked in green as the
        // end of the trajectory.
        auto at = [&N](const std::string& v) { return v + "(" + N + ")"; };
        if (!two) {
            script += "plot (" + P1 + ", " + R + ", 'y');\n";
            script += "plot (" + P1 + ", " + R + ", 'r.'" + erase;
            script += "plot (" + at(P1) + ", " + at(R) + ", 'g.'" + erase;
        } else {
            script += "plot3 (" + P1 + ", " + P2 + ", " + R + ", 'y');\n";
            script += "plot3 (" + P1 + ", " + P2 + ", " + R + ", 'r.'" + erase;
            script += "plot3 (" + at(P1) + ", " + at(P2) + ", " + at(R) + ", 'g.'" + erase;
            script += "figure (2);\nhold on;\n";
            script += "plot (" + P1 + ", " + P2 + ", 'y');\n";
            script += "plot (" + P1 + ", " + P2 + ", 'r.'" + erase;
            script += "plot (" + at(P1) + ", " + at(P2) + ", 'g.'" + erase;
        }
        script += "hold off;\nzoom;\n";
        // Here the parameters come first and the result last, unlike mc.dat; the column numbers in
        // the script above follow this order.
        for (std::size_t k = 0; k < results.size(); ++k) {
            d << MatlabNumber(At(p1.history, k)) << '\t';
            if (two) d << MatlabNumber(At(s.parameters[1]->history, k)) << '\t';
            d << MatlabNumber(results[k]) << '\n';
        }
    }

    const std::string scriptPath = (std::filesystem::path(folder) / (scriptName + ".m")).string();
    const std::string dataPath = (std::filesystem::path(folder) / dataName).string();
    // Each file is replaced whole (platform/atomicfile.h): a failed write
    // keeps an older one.
    std::string why;
    if (!platform::WriteFileAtomically(scriptPath, script, why)) {
        host->LogError(scriptError + ": " + why);
        return;
    }
    const auto at = scriptMessage.find("%s");
    // Each of the three messages above holds one %s, so the search succeeds; replace changes
    // scriptMessage itself.
    host->LogText(scriptMessage.replace(at, 2, scriptPath));
    // A failure here returns before MATLAB is started, so the new script is not run on an older
    // data file.
    if (!platform::WriteFileAtomically(dataPath, d.str(), why)) {
        host->LogError("Error creating matlab data file: " + why);
        return;
    }
    host->LogInfo("Matlab data file \"" + dataPath + "\" successfully written");
    // The script loads its data by bare file name and is itself called by name, so MATLAB must
    // first change to the folder. The path goes through MatlabQuoted because an apostrophe in it
    // would end the string.
    host->MatlabExecute("cd ('" + MatlabQuoted(folder) + "')\n" + scriptName);
}
