#pragma once
// The calls of the lazily linked probe library (probeuser.cpp).

__attribute__((visibility("default"))) double ProbeWeigh();
__attribute__((visibility("default"))) double ProbeSum();
__attribute__((visibility("default"))) double ProbeTripleSum(double x);
// The libraries the stubs said they opened, each name followed by ';'.
__attribute__((visibility("default"))) const char* ProbeOpenedLibraries();
