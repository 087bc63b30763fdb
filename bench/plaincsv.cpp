// The plain C++ program korvex's start-up is measured against: it writes
// the CSV of a one-step run of a one-state model and checks the write.

#include <cstdio>

int main(int argc, char** argv)
{
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out) return 1;
    const bool ok = std::fputs("time,x,dx\n0,1,-1\n0.01,0.99,-0.99\n", out) >= 0;
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
