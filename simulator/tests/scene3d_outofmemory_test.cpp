// A drawing-exchange file whose reading runs out of memory: the load ends
// with the message box that says so, and the next load, with memory to
// spare, succeeds. This program's operator new fails the large blocks of
// one thread while that thread arms it.

#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "platform/testhosts.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/d3dxfile.h"

#include "platform/tests/ownoperatornew.h"

namespace {
// While not 0, an allocation of this thread of at least this many bytes
// fails as the system's would.
thread_local std::size_t failFrom = 0;
}  // namespace

#if KVX_OWN_OPERATOR_NEW
void* operator new(std::size_t size)
{
    if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
    // The libraries' operator delete frees with std::free.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
#endif

namespace {

std::string Fixture(const std::string& name) { return std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/" + name; }

TEST(GeometryFileOutOfMemory, DrawingReadIsToldAndEndsTheLoad)
{
    if (!KVX_OWN_OPERATOR_NEW) GTEST_SKIP() << "the sanitizer keeps its own allocator";
    D3DScene scene;
    ASSERT_EQ(scene.EnsureScene(), 1);
    D3DBasicObject* scenery = scene.GetRoot()->Children()[1];
    auto* file = new D3DXFile(&scene, scenery, Fixture("two_faces.dxf"));
    platform::RecordingMessageHost boxes;
    // The reader's vertex and face lists grow in blocks of many kilobytes.
    failFrom = 16384;
    const int loaded = file->CreateVisual();
    failFrom = 0;
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(file->IsLoading(), 1);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Unhandled Exception, probably not enough memory");
    EXPECT_EQ(boxes.Messages()[0].caption, "Error");
    EXPECT_EQ(boxes.Messages()[0].style, unsigned(platform::MB_OK));

    ASSERT_EQ(file->CreateVisual(), 1);
    EXPECT_EQ(file->IsLoading(), 0);
    EXPECT_EQ(file->GetMeshBuilder()->GetFaceCount(), 2u);
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

}  // namespace
