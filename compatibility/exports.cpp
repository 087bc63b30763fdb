// The exports of the converter: one conversion per call, its text kept in
// one buffer until the next successful conversion or until it is freed.

#include <cstdlib>
#include <cstring>
#include <string>

#include "compatibility/compatibility.h"
#include "compatibility/converter.h"
#include "platform/dynlib.h"

namespace {

char* g_result = nullptr;

// The folder that holds the folder of this library.
std::string InstallFolder()
{
    std::string self = platform::ModuleFileName(reinterpret_cast<const void*>(&ConvertModel));
    for (int i = 0; i < 2; ++i) {
        std::size_t b = self.find_last_of('/');
        self = b == std::string::npos ? std::string() : self.substr(0, b);
    }
    return self;
}

}  // namespace

extern "C" const char* ConvertModel(const char* fileName)
{
    if (!fileName || !*fileName) return nullptr;
    try {
        compatibility::ModelConverter converter(fileName, InstallFolder());
        auto text = converter.Convert();
        if (!text) return nullptr;
        char* buffer = static_cast<char*>(std::malloc(text->size() + 1));
        if (!buffer) return nullptr;
        std::memcpy(buffer, text->c_str(), text->size() + 1);
        std::free(g_result);
        g_result = buffer;
        return g_result;
    } catch (const std::exception&) {
        // Out of memory: no text, the previous one stays.
        return nullptr;
    }
}

extern "C" void ClearModelDescription()
{
    std::free(g_result);
    g_result = nullptr;
}
