#pragma once
// Marks the interface of the drawing layer (korvexdraw).
#define KVX_DRAW_API __attribute__((visibility("default")))
