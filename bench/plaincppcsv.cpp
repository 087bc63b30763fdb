// The plain C++ program korvex's start-up is measured against: it writes
// the same CSV as korvex's one-step run of a one-state model with a file
// stream, as C++ programs do, and checks the write.

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    std::ofstream file;
    if (argc > 1) file.open(argv[1]);
    std::ostream& out = argc > 1 ? static_cast<std::ostream&>(file) : std::cout;
    if (!out) return 1;
    out << "time,x,dx\n" << 0 << ',' << 0 << ',' << -0.0 << '\n' << 0.01 << ',' << 0 << ',' << -0.0 << '\n';
    out.flush();
    if (argc > 1) file.close();
    return out ? 0 : 1;
}
