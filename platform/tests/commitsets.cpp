// Commits sets of files into a folder again and again, each file of a set
// saying its generation, until it is killed: the program the tests kill at
// random moments to see that a set is never left mixed.
//   commitsets <folder> <files> [<generations>]
// It says "ready" once its first set is in place.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/atomicfileset.h"

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string folder = argv[1];
    const int files = std::atoi(argv[2]);
    const long generations = argc > 3 ? std::atol(argv[3]) : -1;
    const std::string padding(8192, 'x');
    for (long generation = 1; generations < 0 || generation <= generations; ++generation) {
        platform::AtomicFileSet set;
        for (int i = 0; i < files; ++i) {
            std::string error;
            std::FILE* out = set.Open(folder + "/file" + std::to_string(i) + ".c", error);
            if (!out) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            std::fprintf(out, "generation %ld\n%s\n", generation, padding.c_str());
        }
        std::string error;
        if (!set.Commit(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (generation == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
