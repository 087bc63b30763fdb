// The program written with the C library alone that korvex's start-up is
// also set against: it writes the CSV of korvex's one-step run of a
// one-state model (x(0) = 0, dx = -x) and checks the write.

#include <cstdio>

int main(int argc, char** argv)
{
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out) return 1;
    const bool ok = std::fputs("time,x,dx\n0,0,-0\n0.01,0,-0\n", out) >= 0;
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
