#pragma once
// Model files (.l) of two scalable systems for the recording benchmarks and
// the stored-run fixtures:
// - a chain of masses between springs and dampers, the first mass driven by
//   sin(t): states x1..xm, v1..vm, rates dx1.., dv1.., and the spring forces
//   f1..fm as output variables;
// - Lorenz-96 with F = 8, the first rate nudged by 0.01 so that the
//   symmetric start breaks: states x1..xn, rates dx1..dxn, and the mean
//   square "energy" as output.

#include <string>

namespace recordmodels {

inline std::string Declare(const char* section, const std::string& prefix, int n)
{
    std::string text = std::string(section) + " " + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) text += "#real " + prefix + std::to_string(i) + "\n";
    return text;
}

inline std::string Unnamed(int n)
{
    std::string text = "#DUnnamed " + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) text += "#real\n";
    return text;
}

inline std::string Cell(char letter, int index) { return letter + std::to_string(index); }

// The instructions of one list section, counted for its header.
struct Section {
    std::string code;
    int count = 0;
    void operator()(const std::string& line)
    {
        code += line + "\n";
        ++count;
    }
    std::string Text(const char* header) const { return std::string(header) + " " + std::to_string(count) + "\n" + code; }
};

// m masses: 2m states, 2m rates and m output variables.
inline std::string MassChain(int m)
{
    std::string text = "Model chain version " + std::to_string(m) + "\n#DParam 0\n#DIncond 0\n";
    text += Declare("#DVariable", "f", m);
    // The velocities follow the positions in the same sections.
    text += "#Dstate_ind " + std::to_string(2 * m) + "\n";
    for (int i = 1; i <= m; ++i) text += "#real x" + std::to_string(i) + "\n";
    for (int i = 1; i <= m; ++i) text += "#real v" + std::to_string(i) + "\n";
    text += "#DRate_ind " + std::to_string(2 * m) + "\n";
    for (int i = 1; i <= m; ++i) text += "#real dx" + std::to_string(i) + "\n";
    for (int i = 1; i <= m; ++i) text += "#real dv" + std::to_string(i) + "\n";
    text += Unnamed(5);
    Section emit;
    emit("tim U0");
    emit("sin U1 U0");
    for (int i = 0; i < m; ++i) emit("mov " + Cell('R', i) + " " + Cell('s', m + i));
    for (int i = 0; i < m; ++i) {
        // U2: stretch of the spring on the left, U3: of the one on the right.
        emit(i == 0 ? "mov U2 s0" : "sub U2 " + Cell('s', i) + " " + Cell('s', i - 1));
        emit("mul U2 U2 -4");
        if (i + 1 < m) {
            emit("sub U3 " + Cell('s', i + 1) + " " + Cell('s', i));
            emit("mul U3 U3 4");
            emit("add U2 U2 U3");
        }
        emit("mul U4 " + Cell('s', m + i) + " -0.4");
        emit("add " + Cell('R', m + i) + " U2 U4");
        if (i == 0) emit("add R" + std::to_string(m) + " " + Cell('R', m) + " U1");
    }
    text += emit.Text("#Edynamic");
    emit = Section();
    for (int i = 0; i < m; ++i) {
        emit(i == 0 ? "mov " + Cell('V', i) + " s0" : "sub " + Cell('V', i) + " " + Cell('s', i) + " " + Cell('s', i - 1));
        emit("mul " + Cell('V', i) + " " + Cell('V', i) + " 4");
    }
    text += emit.Text("#Eoutputs");
    return text;
}

// n >= 4 states, n rates and one output variable.
inline std::string Lorenz96(int n)
{
    std::string text = "Model lorenz version " + std::to_string(n) + "\n#DParam 0\n#DIncond 0\n";
    text += "#DVariable 1\n#real energy\n";
    text += Declare("#Dstate_ind", "x", n);
    text += Declare("#DRate_ind", "dx", n);
    text += Unnamed(3);
    Section emit;
    auto s = [&](int i) { return Cell('s', (i + n) % n); };
    for (int i = 0; i < n; ++i) {
        emit("sub U0 " + s(i + 1) + " " + s(i - 2));
        emit("mul U1 U0 " + s(i - 1));
        emit("sub U2 U1 " + s(i));
        emit("add " + Cell('R', i) + " U2 " + (i == 0 ? "8.01" : "8"));
    }
    text += emit.Text("#Edynamic");
    emit = Section();
    emit("mul V0 s0 s0");
    for (int i = 1; i < n; ++i) {
        emit("mul U0 " + s(i) + " " + s(i));
        emit("add V0 V0 U0");
    }
    emit("div V0 V0 " + std::to_string(n));
    text += emit.Text("#Eoutputs");
    return text;
}

}  // namespace recordmodels
