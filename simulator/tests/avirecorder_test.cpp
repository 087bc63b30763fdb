// The AVI recorder: a recorded pendulum run is replayed into the 3D plot
// window and written as a video through the settings dialog as a person
// fills it in. ffprobe (Debian package ffmpeg) reports the stream, ffmpeg
// decodes frames whose bob centroid must lie where the run puts it, and a
// small RIFF walker in python3 checks the chunk layout and the index. The
// dialog's estimate is checked against its closed forms.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/scene3d/tests/centroid.h"
#include "platform/simulationlock.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/windows.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/dialogs/progresscanceldialog.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/avirecorder.h"
#include "simulator/scene3d/avisettingdialog.h"
#include "simulator/scene3d/aviwriter.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/tests/plottest.h"
#include "simulator/tests/simulatortest.h"

namespace fs = std::filesystem;

namespace {

// The plot window is square, so without a user size a recorded frame is 128 x 128 pixels, and its
// even side halves without remainder in ExpectBob.
constexpr int kWindow = 128;
// The phase advances kOmega x kStep = 0.25 radians a sample, so the 20 samples reach time 19 x
// 0.125 = 2.375, a little more than half a swing. Exact times matter to the real-time test, where
// a sample that lies exactly on a frame's time must compare as equal and not as later.
constexpr double kLength = 3.0, kAmplitude = 0.5, kOmega = 2.0, kStep = 0.125;  // exact in binary
constexpr int kSamples = 20;

// Single source of the motion: SetUp records these angles and ExpectBob computes the expected
// picture from them, so both change together. Sample 0 gives 0.5, sample 7 gives 0.5 x cos(1.75) =
// -0.089.
double Angle(int i) { return kAmplitude * std::cos(kOmega * i * kStep); }

// The process id in the name keeps test processes that run at the same time apart, while calls
// within one process get the same folder. A folder that already exists is no error, so it can be
// called repeatedly.
std::string TempDir()
{
    // An empty TMPDIR counts as unset; otherwise the folder would be made relative to the working
    // directory.
    const char* t = std::getenv("TMPDIR");
    fs::path dir = fs::path(t && *t ? t : "/tmp") / ("avirecorder_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir.string();
}

// Collects what the command writes to standard output until it closes the pipe; standard error is
// not captured. The status is the one pclose returns, which is zero only if the command exited
// with code 0.
std::string Run(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        const int rc = pclose(p);
        if (status) *status = rc;
    }
    return out;
}

// The shell's own "command -v" succeeds only if it can resolve the name, so the tool itself is not
// started.
bool HaveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// This has to be a macro and stand directly in the test body, because FAIL() returns from the
// function it is written in. A machine without the tools gets a failed test, not a skipped one,
// and the do-while makes the whole a single statement.
#define REQUIRE_FFMPEG()                                                                                    \
    do {                                                                                                    \
        if (!HaveTool("ffprobe") || !HaveTool("ffmpeg"))                                                    \
            FAIL() << "ffprobe and ffmpeg are needed: install the Debian package ffmpeg (scripts/install-deps)"; \
    } while (0)

// "key=value" lines of ffprobe for the first video stream.
std::string Probe(const std::string& file, const std::string& key)
{
    // With -count_frames ffprobe decodes the stream and reports nb_read_frames, so the count comes
    // from the frames that are really there and not from the header alone.
    const std::string out = Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=width,height,r_frame_rate,nb_read_frames,codec_name,pix_fmt,bits_per_raw_sample "
                                "-of default=noprint_wrappers=1 '" + file + "'");
    // The key is compared together with its "=", at the start of a line, so a key cannot match a
    // longer one that merely begins with it. An absent key yields a marker text, which then shows
    // up in the failed comparison.
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<missing " + key + ">";
}

// Frame n decoded to RGB, top row first.
std::vector<unsigned char> DecodeFrame(const std::string& file, int n, int width, int height)
{
    // The decoded picture goes beside the video under a name that begins with "frame", for example
    // frame7_pendulum_all.avi.rgb. The tests that count files beginning with the video's name
    // therefore do not count it.
    const fs::path path(file);
    const std::string raw = (path.parent_path() / ("frame" + std::to_string(n) + "_" + path.filename().string() + ".rgb")).string();
    // If ffmpeg fails, the read below must find no file instead of the picture of an earlier call.
    std::remove(raw.c_str());
    // The filter passes only the frame whose number is n, counted from 0. The comma inside eq()
    // needs its backslash because ffmpeg otherwise takes it as the separator between two filters.
    Run("ffmpeg -v error -y -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(n) +
        ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'");
    std::ifstream in(raw, std::ios::binary);
    std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // At 160 x 120 that is 57600 bytes. The check does not end the function, which has to return a
    // value; a short buffer is handed on and MagentaPixels copes with it.
    EXPECT_EQ(rgb.size(), std::size_t(width) * height * 3) << "frame " << n;
    return rgb;
}

using scene3d::testing::Centroid;

Centroid MagentaPixels(const std::vector<unsigned char>& rgb, int width, int height)
{
    // A failed decode gives a default centroid rather than reads past the end of the buffer.
    if (rgb.size() < std::size_t(width) * height * 3) return Centroid{};
    // The limits leave room on each channel, so magenta that comes back from JPEG slightly changed
    // still counts as part of the bob.
    return scene3d::testing::CentroidWhere(width, height, [&](int x, int y) {
        const unsigned char* p = &rgb[3 * (std::size_t(y) * width + x)];
        return p[0] > 200 && p[1] < 60 && p[2] > 200;
    });
}

void SaveRgbPng(const std::vector<unsigned char>& rgb, int width, int height, const std::string& name)
{
    draw::RasterImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows follow one another without padding, three bytes a pixel: in a picture 160 wide,
            // pixel (2, 1) starts at byte 3 x (160 + 2) = 486.
            const unsigned char* p = &rgb[3 * (std::size_t(y) * width + x)];
            image.SetPixel(x, y, draw::RGB(p[0], p[1], p[2]));
        }
    EXPECT_TRUE(image.SavePng(plottest::PictureDir() + "/" + name));
}

// Walks the RIFF tree and prints what it found; exits non-zero on any
// inconsistency of sizes, the index or the stream headers.
constexpr char kRiffWalker[] = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
def fail(m):
    print('FAIL', m); sys.exit(1)
if data[:4] != b'RIFF' or data[8:12] != b'AVI ': fail('not RIFF AVI')
if struct.unpack('<I', data[4:8])[0] + 8 != len(data): fail('RIFF size')
chunks = []
def walk(start, end, depth):
    pos = start
    while pos < end:
        fcc = data[pos:pos+4]; size = struct.unpack('<I', data[pos+4:pos+8])[0]
        if pos + 8 + size > end: fail('chunk %r overruns' % fcc)
        if fcc == b'LIST':
            kind = data[pos+8:pos+12]
            chunks.append((depth, 'LIST', kind.decode(), pos, size))
            walk(pos + 12, pos + 8 + size, depth + 1)
        else:
            chunks.append((depth, fcc.decode(), '', pos, size))
        pos += 8 + size + (size & 1)
walk(12, len(data), 0)
names = [(d, f, k) for d, f, k, p, s in chunks if f not in ('00db', '00dc')]
expect = [(0, 'LIST', 'hdrl'), (1, 'avih', ''), (1, 'LIST', 'strl'), (2, 'strh', ''), (2, 'strf', ''),
          (0, 'LIST', 'movi'), (0, 'idx1', '')]
if names != expect: fail('layout %r' % names)
get = {f if f != 'LIST' else k: (p, s) for d, f, k, p, s in chunks}
p, s = get['avih']; avih = struct.unpack('<14I', data[p+8:p+8+56])
p, s = get['strh']; strh = data[p+8:p+8+56]
if strh[:4] != b'vids': fail('strh type')
scale, rate = struct.unpack('<II', strh[20:28]); length = struct.unpack('<I', strh[32:36])[0]
p, s = get['strf']; bih = struct.unpack('<IiiHHIIiiII', data[p+8:p+8+40])
frames = [(p, s, f) for d, f, k, p, s in chunks if f in ('00db', '00dc')]
if avih[4] != len(frames) or length != len(frames): fail('frame counts %d %d %d' % (avih[4], length, len(frames)))
if bih[0] != 40 or s != 40 + 4 * bih[9]: fail('strf size %d colours %d' % (s, bih[9]))
movi = get['movi'][0] + 8
p, s = get['idx1']
if s != 16 * len(frames): fail('idx1 size')
for i, (fp, fs, fcc) in enumerate(frames):
    ck, flags, off, size = struct.unpack('<4sIII', data[p+8+16*i:p+8+16*i+16])
    if ck.decode() != fcc or flags != 0x10 or movi + off != fp or size != fs: fail('index entry %d' % i)
    if fcc == '00db' and fs != bih[6]: fail('frame %d size %d, image %d' % (i, fs, bih[6]))
print('frames=%d width=%d height=%d bits=%d colours=%d rate=%d scale=%d compression=%d usec=%d' % (
    len(frames), bih[1], bih[2], bih[4], bih[9], rate, scale, bih[5], avih[0]))
)PY";

// Writes the walker script afresh, runs it on the file and returns its one summary line. An
// inconsistency makes the script exit with 1, which fails the test here with the script's FAIL
// line as the message.
std::string WalkRiff(const std::string& file)
{
    const std::string script = TempDir() + "/riffwalk.py";
    {
        // The inner scope closes the stream, and so flushes it, before python3 opens the script.
        std::ofstream out(script);
        out << kRiffWalker;
    }
    int status = 0;
    std::string out = Run("python3 '" + script + "' '" + file + "'", &status);
    EXPECT_EQ(status, 0) << out;
    // Without the trailing newline callers can compare the whole line for equality.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// What the scripted person enters in one recording. The defaults choose 32 bits, every sample, the
// current window size and uncompressed frames, so a test sets just the file and what it is about.
struct Settings {
    std::string file;
    int depthId = CAVISettingDialog::kDepth32Id;
    bool allFrames = true;
    int width = 0, height = 0;  // 0: current window size
    // An empty speedUp leaves the dialog's own value untouched.
    std::string rate = "10", speedUp;
    // False means that the person accepts the settings but then escapes from the compression
    // choice.
    bool compressionOk = true;
    bool jpeg = false;
    std::string picture;  // PNG of the dialog as filled in
};

// The person filling in the settings and the compression choice.
void Answer(ui::ScriptedUi& person, const Settings& s)
{
    // Answer only registers the handlers; they run later, when Record opens the dialogs. That is
    // why it must be called before Record, and why both handlers hold their own copy of the
    // settings.
    person.OnModal("AVI file options", [s](ui::DialogDriver& d) {
        EXPECT_TRUE(d.SetText(CAVISettingDialog::kFileNameId, s.file));
        EXPECT_TRUE(d.Check(s.depthId));
        EXPECT_TRUE(d.Check(s.allFrames ? CAVISettingDialog::kAllFramesId : CAVISettingDialog::kRealTimeId));
        if (s.width) {
            // The user size has to be chosen first, because the width and height fields are
            // disabled until then.
            EXPECT_TRUE(d.Check(CAVISettingDialog::kUserSizeId));
            EXPECT_TRUE(d.Enter(CAVISettingDialog::kWidthId, std::to_string(s.width)));
            EXPECT_TRUE(d.Enter(CAVISettingDialog::kHeightId, std::to_string(s.height)));
        }
        EXPECT_TRUE(d.Enter(CAVISettingDialog::kFrameRateId, s.rate));
        if (!s.speedUp.empty()) {
            EXPECT_TRUE(d.Enter(CAVISettingDialog::kSpeedUpId, s.speedUp));
        }
        d.Focus(CAVISettingDialog::kFrameRateId);  // refreshes the estimate
        // The picture is taken after the estimate has been refreshed and before Enter closes the
        // dialog.
        if (!s.picture.empty()) {
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/" + s.picture));
        }
        EXPECT_TRUE(d.PressEnter());
    });
    person.OnModal("Video Compression", [s](ui::DialogDriver& d) {
        if (!s.compressionOk) {
            d.PressEscape();
            return;
        }
        EXPECT_TRUE(d.Check(s.jpeg ? CAviCompressionDialog::kMotionJpegId : CAviCompressionDialog::kUncompressedId));
        EXPECT_TRUE(d.PressEnter());
    });
}

// Fixture with a pendulum whose exact motion is known. SetUp builds a 3D plot in which a magenta
// ball hangs from a pivot turned by the variable "theta", then records kSamples values of "theta"
// and "time" as one run. The tests record that run through AviRecorder and compare the decoded
// frames with Angle().
class AviRecording : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        modelObject = ModelFromIndex(model);
        ASSERT_NE(modelObject, nullptr);
        platform::WindowDesc desc;
        desc.rect = platform::Rect{40, 30, 40 + kWindow, 30 + kWindow};
        // Messages reach this procedure when the queue is pumped, which is how a test gets code to
        // run in the middle of a recording. Without an onPoke the message does nothing.
        desc.proc = [this](platform::Message& m) -> platform::LRESULT {
            if (m.message == kPoke && onPoke) onPoke();
            return 0;
        };
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, 0u);
        plot = static_cast<D3DPlot*>(manager.CreateD3DPlot());
        D3DScene& scene = plot->GetScene();
        scene.SetTransitionTime(0);
        ASSERT_EQ(scene.EnsureScene(), 1);
        D3DBasicObject* scenery = scene.GetRoot()->Children()[1];
        auto* pivot = new D3DFrame(&scene, scenery);
        pivot->SetName("Pivot");
        // The rotation about z is tied to the variable by its name, so replaying a recorded sample
        // turns the pivot and the bob with it.
        pivot->orientation.Angles().SetZ(std::make_unique<D3DVariable>(nullptr, "theta"));
        auto* bob = new D3DSphere(&scene, pivot);
        // As a child of the pivot, 3 units below it, the bob swings on a circle: at angle a it
        // stands at x = 3 sin a, y = -3 cos a.
        bob->position.Set(0, float(-kLength), 0);
        bob->ScaleValue.Set(1, 1, 1);
        // Full red and blue without green is the colour MagentaPixels searches for; another colour
        // here would leave the centroid empty.
        bob->MeshColor.Set(1, 0, 1);
        bob->OverrideRenderQuality = 1;
        bob->RenderQuality = 128;  // unlit: the bob keeps its colour
        ASSERT_EQ(pivot->CreateVisual(), 1);
        // The list is given the addresses of the fixture's own members, so assigning to theta and
        // time below is what changes the recorded values.
        manager.GetVariableDataList().Acquire("theta", &theta);
        manager.GetVariableDataList().Acquire("time", &time);
        plot->SetWindowHandle(window);
        plot->SetBounds(0, 0, kWindow, kWindow);
        ASSERT_EQ(plot->Paint(), 1);
        // ExpectBob holds for the front view only, which is two steps on from the first camera.
        // The name is asserted so that a changed camera order fails here and not as a bob in the
        // wrong place.
        scene.NextCamera();
        scene.NextCamera();
        ASSERT_EQ(scene.GetCurrentCamera()->GetName(), "Front(XY)-Camera");
        manager.CreateNewRun();
        // Both values are set before RecordValues takes the sample. Sample 3, for example, has
        // time 0.375 and theta 0.5 x cos(0.75) = 0.366.
        for (int i = 0; i < kSamples; ++i) {
            time = i * kStep;
            theta = Angle(i);
            manager.RecordValues();
        }
        dir = TempDir();
    }
    void TearDown() override
    {
        // The plots go while the window they draw into still exists, and the base class is torn
        // down last.
        manager.DeleteAllPlots();
        // The handle is still 0 if SetUp stopped before the window was created, since TearDown
        // runs in that case too.
        if (window) platform::DestroyWindow(window);
        simtest::EulerModelTest::TearDown();
    }
    // Deletes a file left under this name, so that a video found afterwards was made by the
    // running test. A test that needs an old video writes it after this call.
    std::string File(const std::string& name) const
    {
        const std::string path = dir + "/" + name;
        std::remove(path.c_str());
        return path;
    }
    int Record(AviRecorder& recorder) { return recorder.Record(); }

    // Where the front camera puts the bob of sample i in a w x h picture:
    // field 0.5 at the front plane 1, the camera at z = 10.
    static void ExpectBob(const Centroid& c, int i, int w, int h, const std::string& what)
    {
        // Pixels per scene unit at the pivot's distance. For 160 x 120 it is 60 / 0.5 / 10 = 12,
        // for the 128 window 12.8; the smaller side decides.
        const double scale = std::min(w, h) / 2 / 0.5 / 10.0;
        // Too few pixels end the check here, because a centroid of next to nothing would only add
        // misleading messages.
        ASSERT_GT(c.count, 40) << what;
        // For sample 0 at 160 x 120 this expects x = 80 + 3 x sin(0.5) x 12 = 97.3. The y below is
        // 60 + 3 x cos(0.5) x 12 = 91.6, with a plus sign because picture rows count downwards.
        EXPECT_NEAR(c.x, w / 2.0 + kLength * std::sin(Angle(i)) * scale, 0.6) << what;
        EXPECT_NEAR(c.y, h / 2.0 + kLength * std::cos(Angle(i)) * scale, 0.6) << what;
    }

    // The cancel test posts this message to the plot window, whose procedure answers it by calling
    // onPoke.
    static constexpr unsigned kPoke = 0x0400 + 77;
    std::function<void()> onPoke;
    Model* modelObject = nullptr;
    PlotManager manager;
    D3DPlot* plot = nullptr;
    // Their addresses are registered in SetUp, and RecordValues takes whatever they hold at that
    // moment.
    double theta = 0, time = 0;
    platform::HWND window = 0;
    std::string dir;
};

TEST_F(AviRecording, EveryFrameOfTheRunAtAUserSizeProbesAndShowsTheBobWhereTheRunPutsIt)
{
    REQUIRE_FFMPEG();
    ui::ScriptedUi person;
    Settings s;
    s.file = File("pendulum_all.avi");
    s.width = 160;
    s.height = 120;
    s.picture = "avi_settings_dialog.png";
    Answer(person, s);
    AviRecorder recorder(&manager, plot, modelObject, window);
    EXPECT_EQ(recorder.Record(), 1);
    recorder.ReleaseCapture();
    EXPECT_EQ(recorder.FramesWritten(), kSamples);

    // The window's client area keeps the video size.
    draw::Rect client;
    ASSERT_TRUE(draw::GetClientRect(window, client));
    EXPECT_EQ(client.Width(), 160);
    EXPECT_EQ(client.Height(), 120);
    platform::Rect outer;
    ASSERT_TRUE(platform::GetWindowRect(window, outer));
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);

    // The stream is judged twice: ffprobe shows that a common player's library reads it, and the
    // walker checks the sizes and index entries that a tolerant reader might pass over.
    EXPECT_EQ(Probe(s.file, "width"), "160");
    EXPECT_EQ(Probe(s.file, "height"), "120");
    EXPECT_EQ(Probe(s.file, "r_frame_rate"), "10/1");
    EXPECT_EQ(Probe(s.file, "nb_read_frames"), std::to_string(kSamples));
    EXPECT_EQ(Probe(s.file, "codec_name"), "rawvideo");
    // At 10 frames a second a frame lasts 1000000 / 10 = 100000 microseconds. True-colour frames
    // carry no colour table, hence colours=0.
    EXPECT_EQ(WalkRiff(s.file), "frames=20 width=160 height=120 bits=32 colours=0 rate=10 scale=1 compression=0 "
                                "usec=100000");
    // With all frames chosen, frame i shows sample i. These three lie near the right end of the
    // swing (angle 0.5), near the middle (-0.09) and near the left end (-0.497), so a mirrored or
    // frozen picture cannot match them all.
    for (int i : {0, 7, 13}) {
        const std::vector<unsigned char> rgb = DecodeFrame(s.file, i, 160, 120);
        ExpectBob(MagentaPixels(rgb, 160, 120), i, 160, 120, "frame " + std::to_string(i));
        if (i == 7) SaveRgbPng(rgb, 160, 120, "avi_pendulum_frame7.png");
    }
    // No temporary file is left beside the video.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("pendulum_all.avi", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(AviRecording, RealTimeFramesFollowTheSimulatedTimeAtTheSpeedUp)
{
    REQUIRE_FFMPEG();
    ui::ScriptedUi person;
    Settings s;
    s.file = File("pendulum_realtime.avi");
    s.allFrames = false;
    s.rate = "8";
    s.speedUp = "2";
    Answer(person, s);
    AviRecorder recorder(&manager, plot, modelObject, window);
    ASSERT_EQ(recorder.Record(), 1);
    recorder.ReleaseCapture();
    // 8 frames a second at twice the speed step 0.25 of model time: frame
    // 0 shows sample 0, frame n the first sample later than (n - 1) × 0.25,
    // which is sample 2n - 1, up to sample 19.
    EXPECT_EQ(recorder.FramesWritten(), 11);
    EXPECT_EQ(Probe(s.file, "nb_read_frames"), "11");
    EXPECT_EQ(Probe(s.file, "r_frame_rate"), "8/1");
    // No user size was entered, so the video takes the size of the window.
    EXPECT_EQ(Probe(s.file, "width"), std::to_string(kWindow));
    // Frame 6 tests the strict "later than": its time is 5 x 0.25 = 1.25, exactly that of sample
    // 10, so it must show sample 11 at 1.375. A comparison with "not earlier" would show sample
    // 10.
    for (int k : {1, 6}) {
        const std::vector<unsigned char> rgb = DecodeFrame(s.file, k, kWindow, kWindow);
        ExpectBob(MagentaPixels(rgb, kWindow, kWindow), 2 * k - 1, kWindow, kWindow, "frame " + std::to_string(k));
    }
}

TEST_F(AviRecording, LowerDepthsAndMotionJpegDecodeToTheBob)
{
    REQUIRE_FFMPEG();
    // Each case names a part of the walker's summary that the file must contain. Only 8 and 4 bits
    // bring a colour table, of 256 and 16 entries, and Motion JPEG states 24 bits although 32 were
    // chosen in the dialog.
    const struct {
        int depthId;
        bool jpeg;
        const char* name;
        const char* walk;
        const char* codec;
    } cases[] = {
        {CAVISettingDialog::kDepth8Id, false, "d8", "bits=8 colours=256", "rawvideo"},
        {CAVISettingDialog::kDepth16Id, false, "d16", "bits=16 colours=0", "rawvideo"},
        {CAVISettingDialog::kDepth4Id, false, "d4", "bits=4 colours=16", "rawvideo"},
        {CAVISettingDialog::kDepth32Id, true, "mjpeg", "bits=24 colours=0", "mjpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own person, so the answers registered for one format cannot serve the
        // next.
        ui::ScriptedUi person;
        Settings s;
        s.file = File(std::string("pendulum_") + c.name + ".avi");
        s.depthId = c.depthId;
        s.jpeg = c.jpeg;
        Answer(person, s);
        AviRecorder recorder(&manager, plot, modelObject, window);
        ASSERT_EQ(recorder.Record(), 1);
        EXPECT_EQ(Probe(s.file, "nb_read_frames"), std::to_string(kSamples));
        EXPECT_EQ(Probe(s.file, "codec_name"), c.codec);
        EXPECT_NE(WalkRiff(s.file).find(c.walk), std::string::npos) << WalkRiff(s.file);
        // Sample 5 has the angle 0.5 x cos(1.25) = 0.158, which puts the bob near x = 70, y = 102
        // in the 128 window.
        const std::vector<unsigned char> rgb = DecodeFrame(s.file, 5, kWindow, kWindow);
        // Magenta is one of the sixteen colours and exact in the others.
        ExpectBob(MagentaPixels(rgb, kWindow, kWindow), 5, kWindow, kWindow, c.name);
        if (c.jpeg) SaveRgbPng(rgb, kWindow, kWindow, "avi_pendulum_mjpeg_frame5.png");
    }
}

TEST_F(AviRecording, AnOldVideoSurvivesCancelledSettingsAndCompressionAndIsReplacedOnSuccess)
{
    const std::string file = File("keep.avi");
    {
        // Plain text stands in for the old video. As it does not begin with "RIFF", one look at
        // the contents tells whether the file was replaced.
        std::ofstream out(file);
        out << "previous video";
    }
    // Reads the file anew at each call, since the three recordings below all aim at this one name.
    auto contents = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    {
        ui::ScriptedUi person;  // no answer: the settings are cancelled
        AviRecorder recorder(&manager, plot, modelObject, window);
        EXPECT_EQ(recorder.Record(), 0);
    }
    EXPECT_EQ(contents(), "previous video");
    {
        ui::ScriptedUi person;
        Settings s;
        s.file = file;
        // The settings are accepted this time, so the recorder already knows the file name when
        // the compression choice is cancelled; the old contents must survive that as well.
        s.compressionOk = false;
        Answer(person, s);
        AviRecorder recorder(&manager, plot, modelObject, window);
        EXPECT_EQ(recorder.Record(), 0);
        EXPECT_EQ(recorder.FramesWritten(), 0);
    }
    EXPECT_EQ(contents(), "previous video");
    {
        ui::ScriptedUi person;
        Settings s;
        s.file = file;
        Answer(person, s);
        AviRecorder recorder(&manager, plot, modelObject, window);
        EXPECT_EQ(recorder.Record(), 1);
    }
    EXPECT_EQ(contents().substr(0, 4), "RIFF");
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("keep.avi", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
}

// A scene that shows nothing of the run (no variable bound) makes no frame:
// no video is reported as made and the old one stays, with no temporary.
TEST_F(AviRecording, AVideoWithoutFramesIsNotMadeAndTheOldVideoStays)
{
    const std::string file = File("noframes.avi");
    {
        std::ofstream out(file);
        out << "previous video";
    }
    // Replaces the pendulum plot by one whose scene is bound to no variable. The member plot is
    // assigned anew because the old plot is gone after DeleteAllPlots.
    manager.DeleteAllPlots();
    plot = static_cast<D3DPlot*>(manager.CreateD3DPlot());
    ASSERT_EQ(plot->GetScene().EnsureScene(), 1);
    plot->SetWindowHandle(window);
    plot->SetBounds(0, 0, kWindow, kWindow);
    ASSERT_EQ(plot->Paint(), 1);
    ui::ScriptedUi person;
    Settings s;
    s.file = file;
    Answer(person, s);
    AviRecorder recorder(&manager, plot, modelObject, window);
    EXPECT_EQ(recorder.Record(), 0);
    recorder.ReleaseCapture();
    EXPECT_EQ(recorder.FramesWritten(), 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "previous video");
    // The person did press Enter in both dialogs, so the log has to say why no video appeared.
    EXPECT_NE(simtest::LastLogLine().find("a video without frames was not written"), std::string::npos)
        << simtest::LastLogLine();
    // This looks for the temporary's own name, which starts with a dot followed by the video's
    // name.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind(".noframes.avi.", 0), std::string::npos) << e.path();
}

TEST_F(AviRecording, CancelInTheProgressWindowKeepsAValidShorterFileAndTheModelStaysLocked)
{
    REQUIRE_FFMPEG();
    ui::ScriptedUi person;
    Settings s;
    s.file = File("cancelled.avi");
    Answer(person, s);
    int pokes = 0;
    bool lockedMeanwhile = false, progressBesidePlot = false;
    onPoke = [&] {
        // The recording holds the model lock: another thread cannot take it.
        std::thread other([&] {
            // Lock(0) tries once without waiting. A waiting lock would hang the test: Record holds
            // the mutex and cannot go on until this handler returns, and the handler waits for the
            // thread.
            platform::SingleLock lock(GlobalSimulationMutex());
            lockedMeanwhile = !lock.Lock(0);
        });
        // Joining before going on makes the result visible to this thread and keeps the locals
        // alive while the other thread uses them.
        other.join();
        ui::CDialog* progress = ui::FindDialog("Progress");
        // Leaves only the handler, not the test; the count of pokes then stays below 3 and the
        // expectation after Record fails as well.
        ASSERT_NE(progress, nullptr);
        platform::Rect plotRect;
        platform::GetWindowRect(window, plotRect);
        const ui::Rect r = progress->GetWindowRect();
        // The progress window must stand one pixel to the right of the plot with its top aligned:
        // next to a plot that ends at 168 its left edge is at 169.
        progressBesidePlot = r.left == plotRect.right + 1 && r.top == plotRect.top;
        // The first two pokes only look; the third presses Cancel while samples are still left to
        // record.
        if (++pokes == 3) ui::DialogDriver(*progress).Click(CProgressCancelDialog::kCancelId);
    };
    // Posted messages wait in the queue, so they can be sent before Record starts and are
    // delivered once the recording handles messages.
    for (int i = 0; i < 3; ++i) platform::PostMessage(window, kPoke, 0, 0);
    AviRecorder recorder(&manager, plot, modelObject, window);
    // Cancelling here is not a failure: the frames made so far are kept as a video, and the result
    // is 1 as for a full run.
    EXPECT_EQ(recorder.Record(), 1);
    EXPECT_EQ(pokes, 3);
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_TRUE(progressBesidePlot);
    // At least three frames for three pokes, yet fewer than the 20 samples: the messages were
    // handled between frames and the cancel ended the loop early.
    EXPECT_GE(recorder.FramesWritten(), 3);
    EXPECT_LT(recorder.FramesWritten(), kSamples);
    // The shorter file must agree with the recorder's own count, so it was finished properly and
    // not just cut off.
    EXPECT_EQ(Probe(s.file, "nb_read_frames"), std::to_string(recorder.FramesWritten()));
    EXPECT_EQ(ui::FindDialog("Progress"), nullptr);
    // The lock is free again.
    platform::SingleLock lock(GlobalSimulationMutex());
    // The recorder object still exists here, so it is Record that gives the lock back and not the
    // destructor.
    EXPECT_TRUE(lock.Lock(0));
}

TEST_F(AviRecording, DefaultNameComesFromTheExperimentFileOrTheModel)
{
    // An experiment file lends its path with the extension replaced. In "runs.d/pendulum" the only
    // dot belongs to the folder, so there is no extension to replace and the model's name is used,
    // as it is for an empty experiment name.
    const struct {
        const char* experiment;
        const char* expected;
    } cases[] = {{"", "m.avi"}, {"runs/pendulum.exp", "runs/pendulum.avi"}, {"runs.d/pendulum", "m.avi"}};
    for (const auto& c : cases) {
        modelObject->SetExperimentName(c.experiment);
        // The constructor alone fills in the defaults checked below; nothing is recorded.
        AviRecorder recorder(&manager, plot, modelObject, window);
        EXPECT_EQ(recorder.fileName, c.expected) << c.experiment;
        EXPECT_EQ(recorder.frameRate, 20);
        EXPECT_EQ(recorder.speedUp, 1.0);
    }
    modelObject->SetExperimentName("");
}

TEST_F(AviRecording, TheAnimationWindowsCommandRecordsThroughTheRecorder)
{
    REQUIRE_FFMPEG();
    // The window's "Create AVI File" calls the installed recorder, which is
    // this one unless a test installs another.
    const D3DVideoRecorder installed = SetD3DVideoRecorder(nullptr);
    // The setter hands back the previous recorder, so the installed one is read by swapping it
    // out. It goes back before the first assertion, because an assertion that fails returns at
    // once and would leave later tests without a recorder.
    SetD3DVideoRecorder(installed);
    ASSERT_EQ(installed, &RecordD3DPlotVideo);
    ui::ScriptedUi person;
    Settings s;
    s.file = File("from_window.avi");
    Answer(person, s);
    // The command gets only the model and the plot; the file name, the size and the rate all come
    // from the dialogs answered above.
    installed(*modelObject, *plot);
    EXPECT_EQ(Probe(s.file, "nb_read_frames"), std::to_string(kSamples));
}

TEST_F(AviRecording, WithoutRecordedTimeNothingIsAsked)
{
    // The run was recorded with "time", but the variable is no longer in the list when Record
    // looks for it.
    manager.GetVariableDataList().Release("time");
    ui::ScriptedUi person;
    AviRecorder recorder(&manager, plot, modelObject, window);
    EXPECT_EQ(recorder.Record(), 0);
    // No dialog was opened at all, so the 0 does not come from an unanswered dialog that was
    // cancelled.
    EXPECT_TRUE(person.ModalCaptions().empty());
}

// ---- pieces without a recording ----

TEST(AviSchedule, ProposedSpeedUpAimsAtATenSecondMovieOutsideOneToSixty)
{
    // A run shorter than 1 or longer than 60 seconds is fitted to ten: 0.5 / 10 = 0.05 and 100 /
    // 10 = 10. Within the range, both ends included, the speed-up passed in comes back unchanged.
    EXPECT_DOUBLE_EQ(ProposedSpeedUp(0.5, 3.0), 0.05);
    EXPECT_DOUBLE_EQ(ProposedSpeedUp(100, 3.0), 10.0);
    EXPECT_DOUBLE_EQ(ProposedSpeedUp(10, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(ProposedSpeedUp(1, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(ProposedSpeedUp(60, 3.0), 3.0);
}

TEST(AviSchedule, RealTimeFrameNShowsTheFirstSampleAfterItsTime)
{
    // Samples every 0.01 from 0: at 25 frames a second and speed 1, frame
    // n >= 1 shows the first sample later than (n - 1) / 25.
    std::vector<double> t(101);
    for (int i = 0; i <= 100; ++i) t[i] = i * 0.01;
    int index = 0;
    for (int frame = 1; frame <= 20; ++frame) {
        // The search continues from the index of the frame before, which is why index is carried
        // through the loop. Frame 1 has the offset 0 and shows sample 1; frame 2 must be later
        // than 0.04 and shows sample 5.
        index = NextRealTimeIndex(t.data(), 101, index, frame - 1, 1.0, 25);
        // The expected index is found by a plain search from the start, independent of where the
        // previous frame stopped.
        int first = 0;
        while (first <= 100 && !(t[first] > t[0] + (frame - 1) / 25.0)) ++first;
        EXPECT_EQ(index, first) << "frame " << frame;
    }
    // A schedule that would never advance steps sample by sample instead.
    EXPECT_EQ(NextRealTimeIndex(t.data(), 101, 5, 3, 0.0, 25), 6);
    // A rate of 0 would give no usable time step, so the index simply moves from 5 to 6.
    EXPECT_EQ(NextRealTimeIndex(t.data(), 101, 5, 3, 1.0, 0), 6);
}

TEST(AviDib, PackedBitmapsHaveTheDocumentedLayoutAtEveryDepth)
{
    // 3 x 2 picture, top row red, green, blue; bottom row white, black, magenta.
    const std::uint32_t pixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
    // The pixels are given as 0xRRGGBB with the top row first, the reverse of the row order in
    // which the bitmap stores them.
    const AviPicture picture{pixels, 3, 2, 3};
    // Rows are padded to multiples of four bytes: three pixels take 6 bytes at 16 bits and are
    // stored in 8, and at 4 bits 1.5 bytes become 4. At 16 bits each channel keeps five bits, so
    // magenta is 0x7C1F, stored low byte first as 1F 7C.
    const struct {
        int bits;
        int row;
        int entries;
        std::vector<std::uint8_t> bottomRow;  // first bytes of the first stored row
    } cases[] = {
        {32, 12, 0, {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0}},
        {16, 8, 0, {0xFF, 0x7F, 0x00, 0x00, 0x1F, 0x7C}},
        {8, 4, 256, {255, 0, 227}},  // 3-3-2: white 7,7,3; black; magenta 7,0,3
        {4, 4, 16, {0xF0, 0xD0}},      // white 15, black 0, magenta 13
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::vector<std::uint8_t> dib = BitmapToPackedDib(picture, c.bits);
        // A 40 byte header, four bytes for each table entry and two rows: at 8 bits 40 + 1024 + 8
        // = 1072. The assertion stops the test before the offsets below could reach past a shorter
        // buffer.
        ASSERT_EQ(dib.size(), std::size_t(40 + 4 * c.entries + 2 * c.row));
        auto u32 = [&](int at) { return dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24; };
        EXPECT_EQ(u32(0), 40);
        EXPECT_EQ(u32(4), 3);
        EXPECT_EQ(u32(8), 2);  // positive: bottom up
        EXPECT_EQ(dib[12] | dib[13] << 8, 1);
        EXPECT_EQ(dib[14] | dib[15] << 8, c.bits);
        EXPECT_EQ(u32(16), 0);
        EXPECT_EQ(u32(20), 2 * c.row);
        EXPECT_EQ(u32(32), c.entries);
        // The pixels follow the colour table directly, so they begin at byte 40 at 32 and 16 bits,
        // at 1064 at 8 bits and at 104 at 4 bits.
        const int pixelsAt = 40 + 4 * c.entries;
        for (std::size_t i = 0; i < c.bottomRow.size(); ++i) EXPECT_EQ(dib[pixelsAt + i], c.bottomRow[i]) << i;
        // Table entries are blue, green, red, 0 and match what the depth keeps.
        for (int e = 0; e < c.entries; ++e) {
            const std::uint32_t rgb = std::uint32_t(dib[40 + 4 * e + 2]) << 16 | dib[40 + 4 * e + 1] << 8 | dib[40 + 4 * e];
            // A table colour must map to itself; otherwise reducing a picture that is already
            // reduced would change it again.
            EXPECT_EQ(DibRepresentedColor(rgb, c.bits), rgb) << e;
            EXPECT_EQ(dib[40 + 4 * e + 3], 0);
        }
    }
    // Sizes are computed in 64 bits and refused beyond the format's 31 bits.
    EXPECT_EQ(DibImageBytes(10000, 10000, 32), 400000000LL);
    // 40000 x 40000 x 4 is 6.4 billion bytes, more than 2147483647. The result is -1, as it is for
    // an empty picture, so callers have to test for it before using the size.
    EXPECT_EQ(DibImageBytes(40000, 40000, 32), -1);
    EXPECT_EQ(DibImageBytes(0, 10, 32), -1);
    // 24 bits is not among the depths the function packs, and it answers with an empty buffer.
    EXPECT_TRUE(BitmapToPackedDib(picture, 24).empty());
}

TEST(AviWriter, AFrameOfAnotherFormatIsRefusedAndAnAbandonedFileLeavesNothing)
{
    const std::string file = TempDir() + "/refused.avi";
    std::remove(file.c_str());
    const std::uint32_t pixels[4] = {};
    const std::vector<std::uint8_t> dib = BitmapToPackedDib({pixels, 2, 2, 2}, 32);
    // One pixel wide instead of two, so its header does not match the format the writer is opened
    // with.
    const std::vector<std::uint8_t> other = BitmapToPackedDib({pixels, 1, 2, 2}, 32);
    {
        AviFileWriter writer;
        // Open takes the format alone, which is the first 40 bytes here because a 32 bit bitmap
        // has no colour table after its header.
        ASSERT_TRUE(writer.Open(file, 25, std::vector<std::uint8_t>(dib.begin(), dib.begin() + 40),
                                AviCompression::None));
        EXPECT_TRUE(writer.WriteFrame(dib));
        EXPECT_FALSE(writer.WriteFrame(other));
        // Until the writer finishes, the frames are in the temporary file only and the final name
        // does not exist.
        EXPECT_TRUE(fs::exists(writer.TemporaryPath()));
        EXPECT_FALSE(fs::exists(file));
    }  // destroyed unfinished
    EXPECT_FALSE(fs::exists(file));
    for (const auto& e : fs::directory_iterator(TempDir()))
        EXPECT_EQ(e.path().filename().string().rfind("refused.avi", 0), std::string::npos) << e.path();
    AviFileWriter writer;
    // A frame rate of 0 is refused, and so is a folder that does not exist; the writer does not
    // create it.
    EXPECT_FALSE(writer.Open(file, 0, std::vector<std::uint8_t>(dib.begin(), dib.begin() + 40), AviCompression::None));
    EXPECT_FALSE(writer.Open(TempDir() + "/no/such/folder/x.avi", 25,
                             std::vector<std::uint8_t>(dib.begin(), dib.begin() + 40), AviCompression::None));
}

// ---- the settings dialog ----

TEST(AviSettingsInfo, FollowsTheClosedForms)
{
    // 320 x 240 at 32 bits: 307200 bytes a frame.
    EXPECT_EQ(AviSettingsInfo(100, 10, 0, 3, 320, 240, 25, 2),
              "Number of Frames in movie : 125\n"
              "Uncompressed Frame Size = 307Kb\n"
              "Uncompressed AVI-file size = 37500Kb\t(Compressed about 2884Kb)\n"
              "Resulting movie time: 5 seconds\n");
    // With every sample shown, the duration and the speed-up drop out: 100 frames at 25 a second
    // last 4 seconds, against 10 / 2 x 25 = 125 frames above. The file size is 100 x 307200 / 1024
    // = 30000, and the compressed figure is a thirteenth of it, rounded down.
    EXPECT_EQ(AviSettingsInfo(100, 10, 1, 3, 320, 240, 25, 2),
              "Number of Frames in movie : 100\n"
              "Uncompressed Frame Size = 307Kb\n"
              "Uncompressed AVI-file size = 30000Kb\t(Compressed about 2307Kb)\n"
              "Resulting movie time: 4 seconds\n");
    // 4 bits: half a byte a pixel; 101 x 3 = 151.5 bytes, truncated.
    EXPECT_EQ(AviSettingsInfo(3, 1, 1, 0, 101, 3, 1, 1),
              "Number of Frames in movie : 3\n"
              "Uncompressed Frame Size = 0Kb\n"
              "Uncompressed AVI-file size = 0Kb\t(Compressed about 0Kb)\n"
              "Resulting movie time: 3 seconds\n");
    // Large frames times many samples stay in 64 bits.
    EXPECT_NE(AviSettingsInfo(2000000000, 1, 1, 3, 10000, 10000, 25, 1).find("size = 781250000000000Kb"),
              std::string::npos);
    // A negative sample count, a rate of 0 and a speed-up of 0 each give an empty text instead of
    // a meaningless estimate.
    EXPECT_EQ(AviSettingsInfo(-1, 10, 0, 3, 320, 240, 25, 2), "");
    EXPECT_EQ(AviSettingsInfo(100, 10, 0, 3, 320, 240, 0, 2), "");
    EXPECT_EQ(AviSettingsInfo(100, 10, 0, 3, 320, 240, 25, 0), "");
}

TEST(AviSettingDialog, PresetsDepthsRangesAndTheEstimateAsAPersonSeesThem)
{
    simtest::UsePrivateProfile();
    ui::ScriptedUi person;
    // Counts the handler's calls. If the dialog never opened, none of the checks inside would run,
    // and only this count would tell.
    int runs = 0;
    person.OnModal("AVI file options", [&](ui::DialogDriver& d) {
        ++runs;
        using D = CAVISettingDialog;
        EXPECT_TRUE(d.Text(D::kInfoId).find("Number of Frames in movie : 125\n") == 0) << d.Text(D::kInfoId);
        EXPECT_FALSE(d.Enabled(D::kWidthId));
        EXPECT_TRUE(d.Enabled(D::kFrameRateId));
        EXPECT_EQ(d.Text(D::kWidthId), "320");
        // A 16-bit screen: 32 bits cannot be chosen.
        EXPECT_FALSE(d.Enabled(D::kDepth32Id));
        EXPECT_TRUE(d.Enabled(D::kDepth16Id));
        // The preset fills in size and rate together and locks the fields, so the person cannot
        // alter a part of it.
        EXPECT_TRUE(d.Check(D::kPalId));
        EXPECT_EQ(d.Text(D::kWidthId), "768");
        EXPECT_EQ(d.Text(D::kHeightId), "576");
        EXPECT_EQ(d.Text(D::kFrameRateId), "25");
        EXPECT_FALSE(d.Enabled(D::kWidthId));
        EXPECT_FALSE(d.Enabled(D::kFrameRateId));
        // Changing to the user size keeps the preset's numbers as a starting point and makes them
        // editable.
        EXPECT_TRUE(d.Check(D::kUserSizeId));
        EXPECT_EQ(d.Text(D::kWidthId), "768");
        EXPECT_TRUE(d.Enabled(D::kWidthId));
        EXPECT_TRUE(d.Enabled(D::kHeightSpinId));
        EXPECT_TRUE(d.Check(D::kAllFramesId));
        // When every sample becomes a frame, the speed-up has no influence, so its field is
        // disabled.
        EXPECT_FALSE(d.Enabled(D::kSpeedUpId));
        EXPECT_TRUE(d.Text(D::kInfoId).find("Number of Frames in movie : 100\n") == 0);
        EXPECT_NE(d.Text(D::kInfoId).find("Resulting movie time: 4 seconds"), std::string::npos);
        // Back to real time, because the speed-up is entered below and the estimate checked
        // afterwards is that of 125 frames.
        EXPECT_TRUE(d.Check(D::kRealTimeId));
        // Rates and speed-ups that make no movie are refused.
        const struct {
            int id;
            const char* text;
            const char* message;
        } refusals[] = {{D::kFrameRateId, "32787", "Please enter an integer between 1 and 32786."},
                        {D::kFrameRateId, "0", "Please enter an integer between 1 and 32786."},
                        {D::kSpeedUpId, "0", "Please enter a number larger than 0."},
                        {D::kWidthId, "10001", "Please enter an integer between 0 and 10000."}};
        for (const auto& r : refusals) {
            // Old messages are dropped so that the last one found belongs to this entry.
            person.ClearMessages();
            // The bad text is put in and Enter is pressed straight away, so the refusal has to
            // come from accepting the dialog; it must stay open.
            EXPECT_TRUE(d.SetText(r.id, r.text));
            d.PressEnter();
            EXPECT_FALSE(d.Dialog().HasEnded());
            const auto texts = person.MessageTexts();
            ASSERT_FALSE(texts.empty()) << r.text;
            EXPECT_EQ(texts.back(), r.message);
            // A valid value goes back in, otherwise the next entry would be refused because of
            // this field and show the wrong message.
            EXPECT_TRUE(d.SetText(r.id, r.id == D::kSpeedUpId ? "2" : r.id == D::kWidthId ? "768" : "25"));
        }
        // The picture shows a rate and the estimate made from it: 125
        // frames at 25 a second.
        EXPECT_EQ(d.Text(D::kFrameRateId), "25");
        EXPECT_NE(d.Text(D::kInfoId).find("Resulting movie time: 5 seconds"), std::string::npos) << d.Text(D::kInfoId);
        ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/avi_settings_presets.png");
        // The highest rate is taken.
        EXPECT_TRUE(d.SetText(D::kFrameRateId, "32786"));
        EXPECT_TRUE(d.PressEnter());
    });
    CAVISettingDialog dialog;
    // Depths are passed as an index: 2 stands for 16 bits here, 0 for 4 bits in the next test, and
    // the estimate above uses 3 for 32 bits.
    dialog.colorDepth = 2;
    dialog.frameRate = 25;
    dialog.speedUp = 2;
    dialog.samples = 100;
    dialog.duration = 10;
    dialog.currentWidth = 320;
    dialog.currentHeight = 240;
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialog.frameRate, 32786);
    // The user size chosen after the preset is what counts at the end, and it still has the
    // preset's width of 768.
    EXPECT_EQ(dialog.sizeChoice, 1);
    EXPECT_EQ(dialog.width, 768);
}

TEST(AviSettingDialog, WithoutARunTheEstimateIsEmptyAndNothingChangesByItself)
{
    ui::ScriptedUi person;
    person.OnModal("AVI file options", [&](ui::DialogDriver& d) {
        using D = CAVISettingDialog;
        // The dialog gets no samples and no duration in this test, so there is nothing to estimate
        // from.
        EXPECT_EQ(d.Text(D::kInfoId), "");
        // The empty estimate shows its place by its sunken edge, not as
        // an empty band above the buttons.
        ui::CWnd* info = d.Control(D::kInfoId);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->GetStyle() & ui::SS_SUNKEN);
        const ui::WindowPicture picture = ui::PictureOfControl(*info);
        // The control has to be high enough for its middle to lie clear of the edge, because that
        // pixel is what the edge is compared with.
        ASSERT_GT(picture.height, 4);
        const ui::COLORREF inside = picture.Pixel(picture.width / 2, picture.height / 2);
        EXPECT_NE(picture.Pixel(picture.width / 2, 0), inside) << "no edge at the top";
        EXPECT_NE(picture.Pixel(0, picture.height / 2), inside) << "no edge at the left";
        // Choosing the preset leaves width 0 and rate 20 as they were, whereas the dialog with a
        // run in the test above changes to 768 and 25.
        EXPECT_TRUE(d.Check(D::kPalId));
        EXPECT_EQ(d.Text(D::kWidthId), "0");
        EXPECT_EQ(d.Text(D::kFrameRateId), "20");
        // On a 4-bit screen only 4 bits can be chosen.
        EXPECT_FALSE(d.Enabled(D::kDepth8Id));
        EXPECT_TRUE(d.Enabled(D::kDepth4Id));
        d.PressEscape();
    });
    CAVISettingDialog dialog;
    dialog.colorDepth = 0;
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
}

}  // namespace
