#pragma once
// The units editor library: its one export opens the editor of the units
// database ("QuantitiesAndUnits.ini") modally.

#if defined(__GNUC__)
#define KVX_UNITSEDITOR_API __attribute__((visibility("default")))
#else
#define KVX_UNITSEDITOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the person left through File > Exit, 0 otherwise.
KVX_UNITSEDITOR_API int ShowQuantitiesUnitDialog(void);

#ifdef __cplusplus
}  // extern "C"
#endif
