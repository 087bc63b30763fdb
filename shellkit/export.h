#pragma once
// Marks the interface of the front-end support library (shellkit).
#define KVX_SHELLKIT_API __attribute__((visibility("default")))
