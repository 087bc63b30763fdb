#pragma once
// The contract between the mask-editor host of the main library and a
// mask-editor plug-in: the by-name C functions, the ready message, the
// plug-in's return buffer and the SettingsBlock lines at the head of an
// implementation text. Header only: each plug-in keeps its own copies.
//
// A plug-in is a shared library with C linkage and only these names
// exported (every one optional):
//   void RegisterReadyMessage(MaskWindow, unsigned, MaskWParam, MaskLParam);
//   void SetQuillet{Icon,Type,Heading,Implementation}Text(const char*);
//   const char* GetQuillet{Icon,Type,Heading,Implementation}Text();
//   const char* GetFullQuilletText();
//   int GetPasteInParent();
//   int ShowEditor();
//   void CloseEditor();
//   void DeleteContents();
// The host copies a returned text at once; null means "no text".

#include <stdint.h>

#ifdef __cplusplus
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cnumbers.h"
#include "platform/threads.h"
#include "platform/windows.h"

using MaskWindow = platform::HWND;
using MaskWParam = platform::WPARAM;
using MaskLParam = platform::LPARAM;

#define KVX_MASK_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
#else
// A plug-in written in C sees the same types (platform/threads.h).
typedef uint64_t MaskWindow;
typedef uintptr_t MaskWParam;
typedef intptr_t MaskLParam;

#define KVX_MASK_EXPORT __attribute__((visibility("default")))
#endif
typedef void (*MaskRegisterReadyMessageFn)(MaskWindow, unsigned, MaskWParam, MaskLParam);
typedef void (*MaskSetTextFn)(const char*);
typedef const char* (*MaskGetTextFn)(void);
typedef int (*MaskIntFn)(void);
typedef void (*MaskVoidFn)(void);
#ifdef __cplusplus
}  // extern "C"

// The notification a plug-in posts when the user confirms its editor.
struct MaskReadyMessage {
    MaskWindow window = 0;
    unsigned message = 0;
    MaskWParam wParam = 0;
    MaskLParam lParam = 0;

    void Register(MaskWindow w, unsigned m, MaskWParam wp, MaskLParam lp)
    {
        window = w;
        message = m;
        wParam = wp;
        lParam = lp;
    }
    // Posts the registered message; nothing without a window.
    void Post() const
    {
        if (window) platform::PostMessage(window, message, wParam, lParam);
    }
};

// The one text a plug-in has most recently returned: each Return frees the
// previous block before it makes the new one.
class MaskReturnBuffer {
public:
    const char* Return(const std::string& text)
    {
        block.reset();
        block = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(block.get(), text.c_str(), text.size() + 1);
        return block.get();
    }
    void Free() { block.reset(); }

private:
    std::unique_ptr<char[]> block;
};

// ---- SettingsBlock lines ----

inline std::string MaskSettingInt(const char* key, int value) { return std::string(key) + "\t" + std::to_string(value) + "\n"; }

inline std::string MaskSettingReal(const char* key, double value)
{
    char text[40];
    platform::FormatC(text, sizeof text, "%.13g", value);
    return std::string(key) + "\t" + text + "\n";
}

// Strings go between double quotes; a quote inside is doubled so that the
// text reads back whole.
inline std::string MaskSettingString(const char* key, const std::string& value)
{
    std::string out = std::string(key) + "\t\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"\n";
}

// The first white-space-delimited word of a line (empty when none).
inline std::string MaskSettingKey(const std::string& line)
{
    const auto begin = line.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = line.find_first_of(" \t\r\n", begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The text between the first double quote of the line and the closing one
// (a doubled quote stands for one; without a closing quote, the rest of the
// line); false when the line has no double quote.
inline bool MaskSettingStringValue(const std::string& line, std::string& value)
{
    auto at = line.find('"');
    if (at == std::string::npos) return false;
    value.clear();
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"') {
            if (at + 1 < line.size() && line[at + 1] == '"') {
                value += '"';
                ++at;
                continue;
            }
            break;
        }
        value += line[at];
    }
    return true;
}

#endif  // __cplusplus
