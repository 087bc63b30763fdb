// An error inside the closing exports (memory running out while the picture
// is written or printed) still closes the canvas: the export gives 0 with a
// warning, drawing afterwards finds no canvas, and the next one opens.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testhosts.h"
#include "platform/tests/testenv.h"
#include "platform/windows.h"
#include "shellkit/shellkit.h"

#include "platform/tests/ownoperatornew.h"

namespace {
// While not 0, an allocation of at least this many bytes fails as the
// system's would.
std::atomic<std::size_t> g_failFrom{0};
}  // namespace

#if KVX_OWN_OPERATOR_NEW
void* operator new(std::size_t size)
{
    const std::size_t from = g_failFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from) throw std::bad_alloc();
    // The library's operator delete frees with std::free.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
#endif

namespace {

namespace fs = std::filesystem;

constexpr KvxRect kCanvas{0, 0, 400, 300};
constexpr std::size_t kLargeBlock = std::size_t{1} << 19;

struct CloseCase {
    const char* name;
    std::function<int(platform::HWND, const std::string& file)> open;
    std::function<int()> close;
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CanvasCloseTest : public ::testing::TestWithParam<CloseCase> {
protected:
    void SetUp() override
    {
        if (!KVX_OWN_OPERATOR_NEW) GTEST_SKIP() << "the sanitizer keeps its own allocator";
        platform::WindowDesc desc;
        desc.rect = platform::Rect{0, 0, 400, 300};
        window_ = platform::CreateWindow(desc);
        ASSERT_NE(window_, 0u);
        fs::create_directories(folder_);
        printFolder_.Set(folder_.string());
    }
    void TearDown() override
    {
        g_failFrom = 0;
        DrawTerminate();
        if (window_) platform::DestroyWindow(window_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Large enough that writing or printing it takes blocks of half a
    // megabyte; its points are recorded before any allocation fails.
    static void DrawLargePicture()
    {
        std::vector<KvxPoint> points(200000);
        for (int i = 0; i < static_cast<int>(points.size()); ++i) points[i] = KvxPoint{i % 400, (i * 7) % 300};
        ASSERT_EQ(DrawPolyline(points.data(), static_cast<int>(points.size())), 1);
    }
    std::string File() const { return (folder_ / "picture.emf").string(); }

    platform::HWND window_ = 0;
    fs::path folder_ = fs::path(::testing::TempDir()) / ("kvxcanvasclose_" + std::to_string(::getpid()));
    platform::ScopedEnv printFolder_{"KORVEX_PRINT_DIR", nullptr};
};

TEST_P(CanvasCloseTest, AnErrorWhileClosingStillClosesTheCanvas)
{
    const CloseCase& c = GetParam();
    platform::RecordingMessageHost messages;
    ASSERT_GE(c.open(window_, File()), 1);
    DrawLargePicture();
    g_failFrom = kLargeBlock;
    EXPECT_EQ(c.close(), 0);
    g_failFrom = 0;
    EXPECT_EQ(messages.Messages().size(), 1u);  // the warning
    EXPECT_EQ(DrawLine(KvxPoint{0, 0}, KvxPoint{10, 10}), 0);
    EXPECT_EQ(c.close(), 0);
    ASSERT_GE(c.open(window_, File()), 1);
    EXPECT_EQ(DrawLine(KvxPoint{0, 0}, KvxPoint{10, 10}), 1);
    EXPECT_EQ(c.close(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Canvases, CanvasCloseTest,
    ::testing::Values(
        CloseCase{"Clipboard", [](platform::HWND w, const std::string&) { return DrawInitialize(w, kCanvas, nullptr); },
                  [] { return DrawTerminate(); }},
        CloseCase{"File",
                  [](platform::HWND w, const std::string& file) { return DrawInitialize(w, kCanvas, file.c_str()); },
                  [] { return DrawTerminate(); }},
        CloseCase{"Printer", [](platform::HWND w, const std::string&) { return PrintInitialize(w, kCanvas); },
                  [] { return PrintTerminate(); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
