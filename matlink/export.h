#pragma once
// Symbols of the engine link are hidden unless listed in matlink.exports;
// the attribute marks the exported functions in the headers.
#define KVX_MATLINK_API __attribute__((visibility("default")))
