/*
 * Turns a recorded run into an AVI file, from the settings dialogs to the finished video. Record
 * takes the model's lock and calls RecordLocked, which finds the time samples, asks for the
 * settings, opens the file and leaves the replay loop to Passes. These stages share `frame`:
 * CaptureFrame fills it, OpenFile takes the stream format from it and Passes writes it out.
 * PrepareCapture has to run before CaptureFrame, and again once the window was resized, because
 * the client size it stores limits the picture taken.
 */
#include "simulator/scene3d/avirecorder.h"

#include <cmath>
#include <exception>
#include <memory>

#include "platform/draw/gdi.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/ui/uidefs.h"
#include "platform/windows.h"
#include "simulator/app/messagelog.h"
#include "simulator/dialogs/progresscanceldialog.h"
#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"
#include "simulator/scene3d/avisettingdialog.h"
#include "simulator/scene3d/d3dplot.h"

// A run of 200 seconds gets 20 and one of 0.5 seconds gets 0.05, so both play for ten seconds.
// Exactly 1 and exactly 60 keep the current factor.
double ProposedSpeedUp(double duration, double current)
{
    return duration < 1.0 || duration > 60.0 ? duration * 0.1 : current;
}

// With speed-up 2 and 25 frames per second a frame covers 0.08 s. For samples every 0.05 s the
// index goes 0, 1, 2, 4: sample 3 is skipped because sample 4, at 0.2 s, is the first one later
// than 0.16 s. Samples further apart than a frame leave the index where it is, so the same picture
// is written again. Past the last sample the result is count.
int NextRealTimeIndex(const double* times, int count, int index, int frameCount, double speedUp, int frameRate)
{
    // Settings that make no schedule (refused by the settings dialog) fall
    // back to one frame per sample rather than to an endless recording.
    if (frameRate < 1 || !(speedUp > 0.0) || !std::isfinite(speedUp) || count <= 0) return index + 1;
    // Worked out from the frame number each time, not by adding steps, so rounding errors do not
    // pile up over a long video.
    const double until = times[0] + double(frameCount) * speedUp / frameRate;
    while (index < count && times[index] <= until) ++index;
    return index;
}

AviRecorder::AviRecorder(PlotManager* m, D3DPlot* p, Model* md, platform::HWND w)
    : manager(m), plot(p), model(md), window(w)
{
    // This also measures the window and takes over its colour depth, as it ends in PrepareCapture.
    MakeDefaultFileName();
}

AviRecorder::~AviRecorder()
{
    ReleaseCapture();
    writer.Abandon();
}

void AviRecorder::MakeDefaultFileName()
{
    // "runs/a.exp" gives "runs/a.avi". In "runs/v1.2/engine" the last dot lies before the last
    // slash, so it is no extension and the name falls back to the model's.
    std::string experiment;
    if (model && model->GetExperimentFileName(experiment)) {
        // The extension is looked for in the file's own name only: a dot in
        // a folder name must not cut the path there.
        const std::size_t base = experiment.find_last_of("/\\");
        const std::size_t dot = experiment.rfind('.');
        if (dot != std::string::npos && (base == std::string::npos || dot > base)) {
            fileName = experiment.substr(0, dot + 1) + "avi";
            experiment.clear();
        }
    }
    // Clearing `experiment` above marks the name as found. Text still in it means a file name
    // without an extension.
    if (!experiment.empty() || fileName.empty()) fileName = (model ? model->GetName() : std::string("output")) + ".avi";
    frameRate = 20;
    // A clock playing backwards has a negative speed; the video runs forward.
    const AnimationPlaybackClock* clock = model ? model->GetPlaybackClock() : nullptr;
    speedUp = clock && clock->GetSpeed() != 0.0 ? std::fabs(clock->GetSpeed()) : 1.0;
    allFrames = 0;
    PrepareCapture();
}

void AviRecorder::PrepareCapture()
{
    ReleaseCapture();
    draw::Rect client;
    if (!window || !draw::GetClientRect(window, client)) return;
    // OpenFile comes here again after the settings dialog; without this test the window's depth
    // would replace the one chosen there.
    if (!depthChosen) {
        auto dc = draw::GetDC(window);
        if (dc) {
            colorDepth = dc->GetDeviceCaps(draw::BITSPIXEL);
            draw::ReleaseDC(window, dc);
        }
    }
    clientWidth = client.Width();
    clientHeight = client.Height();
    captureReady = true;
}

void AviRecorder::ReleaseCapture()
{
    // Clearing alone would keep the capacity, which is that of a whole picture.
    frame.clear();
    frame.shrink_to_fit();
    captureReady = false;
}

void AviRecorder::CaptureFrame()
{
    // Callers detect a failed capture by an empty `frame`. That holds on this exit too, because
    // captureReady is false only while ReleaseCapture, or the initial state, has left `frame`
    // empty.
    if (!captureReady) return;
    frame.clear();
    // Taking the window's device makes its surface the client size.
    auto dc = draw::GetDC(window);
    if (!dc) return;
    draw::ReleaseDC(window, dc);
    const std::shared_ptr<draw::RasterImage> surface = draw::GetWindowSurface(window);
    if (!surface) return;
    surface->BeginDirectAccess();
    AviPicture picture;
    picture.pixels = surface->Row(0);
    // The surface and the stored client size can differ; the smaller of the two keeps the copy
    // inside the surface.
    picture.width = std::min(surface->Width(), clientWidth);
    picture.height = std::min(surface->Height(), clientHeight);
    // The stride is measured as the distance between the first two rows. A surface of one row has
    // no second row to measure, so its width is used.
    picture.stride = surface->Height() > 1 ? surface->Row(1) - surface->Row(0) : surface->Width();
    frame = BitmapToPackedDib(picture, colorDepth);
}

void AviRecorder::ResizeWindow()
{
    if (!resize || !window) return;
    platform::Rect outer;
    draw::Rect client;
    if (!platform::GetWindowRect(window, outer) || !draw::GetClientRect(window, client)) return;
    // The video size is meant for the client area, so the border is added back: an outer width of
    // 820 around a client width of 800 makes a 720 wide video need a window 740 wide.
    const int frameX = outer.Width() - client.Width(), frameY = outer.Height() - client.Height();
    platform::SetWindowRect(window, {outer.left, outer.top, outer.left + videoWidth + frameX,
                                     outer.top + videoHeight + frameY});
    if (plot) {
        plot->SetRect({0, 0, videoWidth, videoHeight});
        plot->Redraw();
    }
}

int AviRecorder::OpenFile()
{
    // The resize comes first, since PrepareCapture stores the client size and the first frame
    // fixes the stream's format.
    ResizeWindow();
    PrepareCapture();
    // One frame tells the stream its format.
    CaptureFrame();
    if (frame.empty()) {
        PostLogText("Error creating AVI Stream.");
        return 0;
    }
    CAviCompressionDialog options;
    options.compression = compression;
    options.quality = jpegQuality;
    if (options.DoModal() != ui::IDOK) return 0;
    compression = options.compression;
    jpegQuality = options.quality;
    const int entries = DibColorTableEntries(colorDepth);
    // The format is the front of the packed picture, header and colour table at 4 bytes an entry,
    // without the pixels.
    const std::vector<std::uint8_t> format(frame.begin(), frame.begin() + kDibHeaderBytes + 4 * entries);
    // The frames go to a new file beside the chosen one, which replaces the
    // chosen file only when the recording ends; a failure or a cancelled
    // dialog leaves an existing video as it was.
    if (!writer.Open(fileName, frameRate, format,
                     compression == 1 ? AviCompression::MotionJpeg : AviCompression::None, jpegQuality)) {
        PostLogText("Error opening AVI File: A disk error occurred while reading the file.");
        return 0;
    }
    return 1;
}

bool AviRecorder::CloseFile(bool keep)
{
    bool kept = false;
    // Asked to keep a file that is not open, this gives up and returns false.
    if (keep && writer.IsOpen()) {
        kept = writer.Close();
        if (!kept) PostLogError(("Error closing AVI File: " + writer.Error()).c_str());
    } else {
        writer.Abandon();
    }
    frame.clear();
    return kept;
}

int AviRecorder::AskSettings(const SampleArray& times)
{
    const int count = times.GetSize();
    if (count <= 0) return 0;
    const double duration = times[count - 1] - times[0];
    CAVISettingDialog settings;
    settings.fileName = fileName;
    // The dialog counts depths as radio buttons 0 to 3. Anything other than 4, 8 or 16, such as
    // 24, becomes the last choice and comes back as 32.
    settings.colorDepth = colorDepth == 4 ? 0 : colorDepth == 8 ? 1 : colorDepth == 16 ? 2 : 3;
    settings.frameSelection = 0;
    settings.frameRate = 25;
    settings.speedUp = ProposedSpeedUp(duration, speedUp);
    // A trial capture: the sample count, duration and window size go to the dialog only when a
    // picture can be had.
    CaptureFrame();
    if (!frame.empty()) {
        settings.samples = count;
        settings.duration = duration;
        settings.currentWidth = clientWidth;
        settings.currentHeight = clientHeight;
    }
    if (settings.DoModal() != ui::IDOK) return 0;
    fileName = settings.fileName;
    static constexpr int kDepths[] = {4, 8, 16, 32};
    colorDepth = settings.colorDepth >= 0 && settings.colorDepth <= 3 ? kDepths[settings.colorDepth] : 16;
    depthChosen = true;
    speedUp = settings.speedUp;
    frameRate = settings.frameRate;
    allFrames = settings.frameSelection == 1 ? 1 : 0;
    videoWidth = settings.width;
    videoHeight = settings.height;
    resize = settings.sizeChoice != 0 ? 1 : 0;
    return 1;
}

int AviRecorder::Record()
{
    if (!manager) return 0;
    // The replay below moves the scene and reads the recorded data, which a
    // run or replay on the model thread would change meanwhile.
    platform::SingleLock* lock = model ? model->LockIfIdle() : nullptr;
    // A model that grants no lock ends the recording before any dialog appears.
    if (model && !lock) return 0;
    const int result = RecordLocked();
    UnlockSimulation(lock);
    return result;
}

int AviRecorder::RecordLocked()
{
    const std::string timeName = model ? model->GetTimeName() : std::string("time");
    VariableData* data = manager->GetVariableDataList().Find(timeName.c_str());
    SampleArray* times = data ? data->GetRun(0) : nullptr;
    if (!times || times->GetSize() <= 0) return 0;
    // The settings have to come first, because OpenFile uses the file name, size, depth and frame
    // rate chosen there.
    if (!AskSettings(*times) || !OpenFile()) return 0;
    framesWritten = 0;
    return Passes(*times);
}

int AviRecorder::Passes(const SampleArray& times)
{
    const int count = times.GetSize();
    // NextRealTimeIndex reads the times through a plain pointer, so they are copied into one
    // array.
    std::vector<double> t(count);
    for (int i = 0; i < count; ++i) t[i] = times[i];

    CProgressCancelDialog progress;
    progress.Create(nullptr);
    progress.SetPos(0);
    platform::Rect plotRect;
    if (window && platform::GetWindowRect(window, plotRect)) {
        const ui::Rect r = progress.GetWindowRect();
        progress.MoveWindow({plotRect.right + 1, plotRect.top, plotRect.right + 1 + r.Width(), plotRect.top + r.Height()});
    }
    progress.ShowWindow(true);

    // Whole or not at all: a frame that cannot be made or written gives up
    // the file (the old video stays); Cancel keeps the frames so far.
    int index = 0, frameCount = 0;
    bool failed = false;
    try {
        for (;;) {
            // Every plot replays the point, even after one has shown it. The loop has no limit of
            // its own on `index`; it ends when no plot shows the point any more.
            int shown = 0;
            for (int i = 0; i < manager->GetPlotCount(); ++i)
                if (Plot* p = manager->GetPlot(i)) shown |= p->ReplayPoint(0, index) ? 1 : 0;
            if (!shown || progress.cancel) break;
            // The wider type is needed because index * 100 would overflow an int from about 21
            // million samples on.
            progress.SetPos(int(static_cast<long long>(index) * 100 / count));
            platform::Message message;
            // The loop handles at most one message per frame. The thread runs no other message
            // loop here, so without this a click on Cancel would not get through.
            if (platform::PeekMessage(message, true)) {
                if (message.message == platform::WM_QUIT) {
                    // A quit treats the file as Cancel does: frames already written become the
                    // video, and with none the file is given up.
                    const bool kept = framesWritten > 0 && CloseFile(true);
                    if (!kept) CloseFile(false);
                    progress.DestroyWindow();
                    // The thread's own loop must still see the quit.
                    platform::PostQuitMessage(int(message.wParam));
                    return 0;
                }
                platform::DispatchMessage(message);
            }
            CaptureFrame();
            if (frame.empty()) {
                PostLogError("Error creating AVI picture.");
                failed = true;
                break;
            }
            if (!writer.WriteFrame(frame)) {
                PostLogError(("Error writing AVI File: " + writer.Error()).c_str());
                failed = true;
                break;
            }
            ++framesWritten;
            // frameCount still numbers the frame just written, counted from 0, as
            // NextRealTimeIndex expects; it grows only afterwards.
            index = allFrames ? index + 1 : NextRealTimeIndex(t.data(), count, index, frameCount, speedUp, frameRate);
            ++frameCount;
        }
    } catch (const char* text) {
        // Whatever is thrown inside the loop ends as a failure, so the progress window is still
        // removed and the file given up below.
        PostLogError(text);
        failed = true;
    } catch (const std::string& text) {
        PostLogError(text.c_str());
        failed = true;
    } catch (...) {
        PostLogError("Exception Raised: Unknown exception during writing AVI file");
        failed = true;
    }
    progress.DestroyWindow();
    // Cancelling before the first frame is the user's wish and is not logged as an error.
    if (!failed && framesWritten == 0 && !progress.cancel)
        PostLogError("Error creating AVI File: no plot shows the recorded run (is a variable bound to the scene?); "
                     "a video without frames was not written");
    if (failed || framesWritten == 0) {
        CloseFile(false);
        return 0;
    }
    return CloseFile(true) ? 1 : 0;
}

int CreateAviFile(PlotManager* manager, D3DPlot* plot, Model* model, platform::HWND window)
{
    // The recorder lives for this one call, so settings chosen in the dialog do not carry over to
    // the next recording.
    AviRecorder recorder(manager, plot, model, window);
    const int result = recorder.Record();
    recorder.ReleaseCapture();
    return result;
}

void RecordD3DPlotVideo(Model& model, D3DPlot& plot)
{
    CreateAviFile(plot.GetOwner(), &plot, &model, plot.GetWindowHandle());
}
