#pragma once
// The pole table of the Bessel prototypes (see besseltable.cpp).

namespace linear_detail {

struct BesselPole {
    double re;
    double im;
};

constexpr int kBesselMaxOrder = 25;

// Rows of orders 1 .. kBesselMaxOrder one after the other: row n holds n
// poles and starts at index n (n - 1) / 2.
extern const BesselPole kBesselPoles[];

}  // namespace linear_detail
