// The link of the test library: the in-memory engine behind it, and the
// controls the tests of its users need.
#include "matlink/enginelink.h"
#include "matlink/export.h"
#include "matlink/fakeengine.h"

namespace matlink {

EngineLink& TheLink()
{
    static EngineLink link(OpenFakeEngine);
    return link;
}

}  // namespace matlink

extern "C" {

// Empties the workspace and the log; fail != 0 makes every engine start fail.
KVX_MATLINK_API void FakeMatlinkReset(int failStart)
{
    matlink::ResetFakeEngine();
    matlink::FakeSettings().failStart = failStart != 0;
}

// The calls the engine saw, one a line (see fakeengine.h).
KVX_MATLINK_API const char* FakeMatlinkLog() { return matlink::FakeSettings().log.c_str(); }

KVX_MATLINK_API int FakeMatlinkStartCount() { return matlink::TheLink().StartCount(); }
}
