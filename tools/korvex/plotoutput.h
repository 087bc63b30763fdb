#pragma once
// The run's picture: the graph plots of the experiment's plot
// specifications, or else the recorded variables against time in one graph
// plot, drawn through the exported plot functions and saved as PNG, PDF or
// SVG by the file's extension.

#include <cstdio>
#include <string>
#include <vector>

// "WxH" in pixels, each 16 .. 8192; false for anything else.
bool ParsePlotSize(const char* text, int& width, int& height);
// The extension (.png, .pdf, .svg, any case) is one the driver can write.
bool IsPlotFileName(const std::string& file);
// The variables of the default plot: those asked for, which must be among
// the recorded ones, or else the model's output variables, or its states
// when it has none: their rates, drawn on the same axis, would hide them.
// False after saying which asked-for name the run does not record.
bool ChoosePlotNames(int model, const std::vector<std::string>& asked, const std::vector<std::string>& recorded,
                     std::vector<std::string>& names);
// The files SaveRunPlot writes, the first being `file`.
std::vector<std::string> PlotFiles(int plotManager, bool namesAsked, const std::string& file);
// Draws and saves; the experiment's plots (unless names were asked for) go
// to FILE, FILE-2.ext, ...; the default plot is titled with the model
// file's base name. `standardOutput`, when given, is the stream the first
// plot goes to (FILE names standard output). False after saying why on
// stderr.
bool SaveRunPlot(int plotManager, const std::vector<std::string>& names, bool namesAsked,
                 const std::string& modelFile, const std::string& file, int width, int height,
                 std::FILE* standardOutput = nullptr);
