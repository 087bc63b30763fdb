#pragma once
// Marks the interface of the platform library (korvexplatform).
#define KVX_PLATFORM_API __attribute__((visibility("default")))
