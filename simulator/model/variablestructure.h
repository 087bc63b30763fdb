#pragma once
// VariableStructure: the record by which the front end declares a variable,
// passed by address. Field order as the front end lays it out, with the
// natural x86-64 alignment.

#include <cstddef>

struct VariableStructure {
    char* name;          // may hold the hierarchy separator
    int type;            // 1 integer, 2 boolean, 3 string, any other value real
    char kind;           // kind letter; the three bytes after it are not read
    int rows;
    int columns;
    double* storage;     // rows x columns cells or null; the chosen cell is written back
    char* unit;          // name or symbol, may be null or empty
    char* description;
    int flag;
    int boundsFlag;      // also the variable's value-changed flag
    double* bounds;      // first bounds array or null
    int secondBoundsFlag;
    double* secondBounds;
    double* thirdBounds;
};

static_assert(offsetof(VariableStructure, name) == 0);
static_assert(offsetof(VariableStructure, type) == 8);
static_assert(offsetof(VariableStructure, kind) == 12);
static_assert(offsetof(VariableStructure, rows) == 16);
static_assert(offsetof(VariableStructure, columns) == 20);
static_assert(offsetof(VariableStructure, storage) == 24);
static_assert(offsetof(VariableStructure, unit) == 32);
static_assert(offsetof(VariableStructure, description) == 40);
static_assert(offsetof(VariableStructure, flag) == 48);
static_assert(offsetof(VariableStructure, boundsFlag) == 52);
static_assert(offsetof(VariableStructure, bounds) == 56);
static_assert(offsetof(VariableStructure, secondBoundsFlag) == 64);
static_assert(offsetof(VariableStructure, secondBounds) == 72);
static_assert(offsetof(VariableStructure, thirdBounds) == 80);
static_assert(sizeof(VariableStructure) == 88);
