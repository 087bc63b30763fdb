#pragma once
// Marks the interface of the user-interface layer (korvexui).
#define KVX_UI_API __attribute__((visibility("default")))
