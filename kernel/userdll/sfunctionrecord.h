#pragma once
// The record shared between an S-function instruction and its user library.
// It crosses into code written by model authors, so its layout is fixed:
// 64 bytes, 4-byte integers, 8-byte IEEE doubles, in this order.

#include <cstddef>
#include <cstdint>

struct SFunctionRecord {
    double version;                     // interface version, 3.1
    std::int32_t inputCount;            // set before every call
    std::int32_t outputCount;           // set before every call
    std::int32_t stateCount;            // written by the library in SFunctionInit
    std::int32_t dependentStateCount;   // written by the library in SFunctionInit
    std::int32_t algebraicLoopCount;    // written by the library in SFunctionInit
    std::int32_t reserved;              // 0
    double startTime;
    double finishTime;
    double time;                        // set before every call
    std::int32_t majorStep;             // 1 on major steps, 0 on intermediate evaluations
    std::int32_t initialCall;           // 1 during the initial call of "sfunctiondll"
};

constexpr double sFunctionInterfaceVersion = 3.1;

static_assert(sizeof(SFunctionRecord) == 64, "SFunctionRecord is 64 bytes");
static_assert(offsetof(SFunctionRecord, version) == 0);
static_assert(offsetof(SFunctionRecord, inputCount) == 8);
static_assert(offsetof(SFunctionRecord, outputCount) == 12);
static_assert(offsetof(SFunctionRecord, stateCount) == 16);
static_assert(offsetof(SFunctionRecord, dependentStateCount) == 20);
static_assert(offsetof(SFunctionRecord, algebraicLoopCount) == 24);
static_assert(offsetof(SFunctionRecord, reserved) == 28);
static_assert(offsetof(SFunctionRecord, startTime) == 32);
static_assert(offsetof(SFunctionRecord, finishTime) == 40);
static_assert(offsetof(SFunctionRecord, time) == 48);
static_assert(offsetof(SFunctionRecord, majorStep) == 56);
static_assert(offsetof(SFunctionRecord, initialCall) == 60);
