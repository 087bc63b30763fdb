// Texts handed to the front end in doubles, through the process-wide text
// table: the double carries a text id, never an address.

#include "mycstring.h"
#include "platform/texttable.h"
#include "simulator/matlab/textexchange.h"
#include "simulator/model/guardedexport.h"

double AllocateCharPointer(const char* text)
{
    return GuardedExport(0.0, [&]() -> double {
        return platform::StoreText(text);
    });
}

double AllocateCharPointerFromCString(MyCString& text) { return platform::StoreText(text); }

const char* DoubleToCharPointer(double d)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return platform::LookupText(d);
    });
}

void ReleaseCharPointerFromDouble(double d)
{
    GuardedExport([&] {
        platform::ReleaseText(d);
    });
}

double ReallocateCharPointer(double old, const char* text)
{
    return GuardedExport(0.0, [&]() -> double {
        platform::ReleaseText(old);
        return platform::StoreText(text);
    });
}
