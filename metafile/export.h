#pragma once
// Marks the interface of the metafile builder (metafile).
#define KVX_METAFILE_API __attribute__((visibility("default")))
