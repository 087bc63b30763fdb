#pragma once
// AviRecorder: records the newest run of a model as an AVI video. It
// replays the recorded samples through the plot manager's plots one by
// one, copies the 3D plot window's picture after each and writes it as a
// frame, either one frame per sample or frames timed to the simulated time
// with a speed-up factor. Settings come from CAVISettingDialog, the way
// frames are stored from CAviCompressionDialog; a progress window with a
// Cancel button stands beside the plot window meanwhile.
//
// Use from the 3D animation window ("Create AVI File"):
//     AviRecorder recorder(plotManager, plot, model, plotWindow);
//     recorder.Record();
//     recorder.ReleaseCapture();
// or CreateAviFile(plotManager, plot, model, plotWindow), which does the same.
//
// The recording holds the model's lock (as an idle command) from start to
// end, so no run or replay changes the recorded data or the scene under it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "simulator/scene3d/aviwriter.h"

class Model;
class PlotManager;
class D3DPlot;
class SampleArray;

class AviRecorder {
public:
    AviRecorder(PlotManager* manager, D3DPlot* plot, Model* model, platform::HWND window);
    ~AviRecorder();
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    // 1 when the video was written: the recording reached its end, or was
    // cancelled after its first frame (the file then holds the frames so
    // far). 0, the old file kept and the reason logged, when a frame could
    // not be made or written, no plot showed the run (no frame), or the
    // file could not be completed.
    int Record();
    void ReleaseCapture();

    // The settings (defaults until the settings dialog was accepted).
    std::string fileName;
    int frameRate = 25;
    int colorDepth = 16;
    double speedUp = 1.0;
    int allFrames = 0;
    int videoWidth = 0, videoHeight = 0;
    int resize = 0;
    int compression = 0;  // 0 full frames, 1 Motion JPEG
    int jpegQuality = 90;

    int FramesWritten() const { return framesWritten; }

private:
    void MakeDefaultFileName();
    void PrepareCapture();
    void CaptureFrame();
    void ResizeWindow();
    int OpenFile();
    // Completes and puts the file in place (keep), else gives it up; true
    // when a complete file took its place.
    bool CloseFile(bool keep);
    int AskSettings(const SampleArray& times);
    int RecordLocked();
    int Passes(const SampleArray& times);

    PlotManager* manager;
    D3DPlot* plot;
    Model* model;
    platform::HWND window;
    bool captureReady = false;
    bool depthChosen = false;
    int clientWidth = 0, clientHeight = 0;
    std::vector<std::uint8_t> frame;  // packed DIB of the last capture
    AviFileWriter writer;
    int framesWritten = 0;
};

// Constructor, Record and ReleaseCapture, for the window's command.
int CreateAviFile(PlotManager* manager, D3DPlot* plot, Model* model, platform::HWND window);
// The same for a plot of its plot manager, in its own window: the 3D
// animation window's "Create AVI File".
void RecordD3DPlotVideo(Model& model, D3DPlot& plot);

// The speed-up proposed for a run of that duration: duration × 0.1 (a
// movie of ten seconds) when it lies outside 1 to 60, else the current one.
double ProposedSpeedUp(double duration, double current);
// The sample shown after frame `frameCount` in real time: the index grows
// while the next sample is not later than t0 + frameCount × speedUp / rate.
int NextRealTimeIndex(const double* times, int count, int index, int frameCount, double speedUp, int frameRate);
