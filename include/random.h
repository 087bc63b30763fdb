#pragma once
// Random numbers of the noise instructions, the variable sample delays and
// the multiple runs: the minimal standard generator (multiplier 16807,
// modulus 2^31 - 1) behind a 32-entry shuffle table, and normal deviates from
// it by the polar method, which makes them in pairs.
//
// Reset(0) seeds from the platform's C-library generator (platform::rand),
// so a run seeded with platform::srand repeats its noise.

class Random {
public:
    int lastOutput = 0;   // last value taken from the table; 0 rebuilds it
    int* table;           // 32 entries, owned
    int state = 0;        // <= 0 asks for a new start from its magnitude

    Random();
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // Keeps this order: the virtual slots are Reset, Next, destructor.
    virtual void Reset(int keep);
    virtual double Next();
    virtual ~Random();

    // The next uniform number in (0, 1); at most 0.99999988.
    double Uniform();
};

class Gauss : public Random {
public:
    int haveSpare = 0;    // 1 while the second deviate of a pair is kept
    double spare = 0.0;

    Gauss() = default;

    void Reset(int keep) override;
    double Next() override;
    ~Gauss() override = default;

    // The next standard normal deviate.
    double Deviate();
};
