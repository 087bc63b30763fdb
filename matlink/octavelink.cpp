// The link of the released library: GNU Octave behind it.
#include "matlink/enginelink.h"

namespace matlink {

// Constructed on first use (never while the library loads); its destructor
// ends the engine process when the library unloads.
EngineLink& TheLink()
{
    static EngineLink link(OpenOctaveEngine);
    return link;
}

}  // namespace matlink
