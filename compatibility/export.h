#pragma once
// Marks the interface of the converter of 2.x models (compatibility).
#define KVX_COMPATIBILITY_API __attribute__((visibility("default")))
