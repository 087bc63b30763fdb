#pragma once
// Files of the benchmarks: a private folder for each benchmark program and
// the big model of recorded variables that the load and set-up benches time.

#include <stdlib.h>

#include <fstream>
#include <string>

namespace bench {

// A folder of its own for the program, made at the first call ("/tmp" when
// none can be made); prefix names it, such as "runsetup_bench".
inline const std::string& WorkDir(const char* prefix)
{
    static const std::string dir = [prefix] {
        std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }();
    return dir;
}

// "Model big version 1" with n variables v0 ... v(n-1), written in dir; its
// path, or empty when it cannot be written.
inline std::string WriteVariablesModel(const std::string& dir, int n)
{
    const std::string file = dir + "/big" + std::to_string(n) + ".l";
    std::ofstream out(file);
    out << "Model big version 1\n#DVariable " << n << "\n";
    for (int i = 0; i < n; ++i) out << "#real v" << i << "\n";
    return out ? file : std::string();
}

}  // namespace bench
