#pragma once
// The units database and the constants table for the front end, one item
// at a time: each export owns one record whose texts are rebuilt on every
// call (a pointer stays valid until the next call of the same export).
// Null for a bad model handle or an n outside the list. The fields follow
// the natural alignment of the platform.

#include "simulator/export.h"

struct DomainRecord {
    const char* name;
    const char* superDomain;  // empty when none
    int colour;               // red in the low byte, then green, then blue
    int isMechanical;
    int isPseudo;
    // The names of the domain's quantities, empty where none is linked.
    const char* effort;
    const char* flow;
    const char* ddtEffort;
    const char* ddtFlow;
    const char* intEffort;
    const char* intFlow;
};

struct QuantityRecord {
    int nameCount;       // the name and its aliases
    const char** names;  // nameCount texts, then null
    const char* varName;
    const char* domain;  // empty when none
    const char* siSymbol;
};

struct UnitRecord {
    const char* name;
    const char* symbol;
    const char* quantity;  // empty when none
    double factor;
    int prefixAllowed;
};

struct ConstantRecord {
    const char* name;
    double value;
    const char* unit;
    const char* description;
};

KVX_SIMULATOR_API const DomainRecord* GetNthDomain(int model, int n);
KVX_SIMULATOR_API const QuantityRecord* GetNthQuantity(int model, int n);
KVX_SIMULATOR_API const UnitRecord* GetNthUnit(int model, int n);
KVX_SIMULATOR_API const ConstantRecord* GetNthConst(int model, int n);
