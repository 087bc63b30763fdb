// Texts handed to the front end in doubles, through the process-wide text
// table: the double carries a text id, never an address.

#include "mycstring.h"
#include "platform/texttable.h"
#include "simulator/matlab/textexchange.h"

double AllocateCharPointer(const char* text) { return platform::StoreText(text); }

double AllocateCharPointerFromCString(MyCString& text) { return platform::StoreText(text); }

const char* DoubleToCharPointer(double d) { return platform::LookupText(d); }

void ReleaseCharPointerFromDouble(double d) { platform::ReleaseText(d); }

double ReallocateCharPointer(double old, const char* text)
{
    platform::ReleaseText(old);
    return platform::StoreText(text);
}
