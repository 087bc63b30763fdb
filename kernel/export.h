#pragma once
// Marks the interface of the engine library (kernel).
#define KVX_KERNEL_API __attribute__((visibility("default")))
