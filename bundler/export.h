#pragma once
// Marks the interface of the zip library (bundler).
#define KVX_BUNDLER_CLASS __attribute__((visibility("default")))
