#pragma once
// Marks the interface of the linear systems library (linear).
#define KVX_LINEAR_API __attribute__((visibility("default")))
