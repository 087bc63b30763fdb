#pragma once
// The forms of a LinearSystem as a setting member found them, kept so that
// a setting refused after its conversions leaves the system as it was.

#include <vector>

#include "linear/linearsystem.h"

struct LinearSystem::HeldForms {
    int orders[3] = {-1, -1, -1};
    double gain = 1.0;
    CMatrix* matrices[6] = {};  // A, B, C, D, numerator, denominator; null when not held
    std::vector<Complex> zeros, poles;

    HeldForms() = default;
    HeldForms(const HeldForms&) = delete;
    HeldForms& operator=(const HeldForms&) = delete;
    HeldForms(HeldForms&& other) noexcept : gain(other.gain), zeros(std::move(other.zeros)), poles(std::move(other.poles))
    {
        for (int i = 0; i < 3; ++i) orders[i] = other.orders[i];
        for (int i = 0; i < 6; ++i) {
            matrices[i] = other.matrices[i];
            other.matrices[i] = nullptr;
        }
    }
    ~HeldForms()
    {
        for (CMatrix* m : matrices) delete m;
    }
};
