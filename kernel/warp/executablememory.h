#pragma once
// A block of machine code: mapped readable and writable while the code is
// written, then made readable and executable, never both writable and
// executable at once (W^X). Unmapped when destroyed.

#include <cstddef>

namespace warp {

class ExecutableMemory {
public:
    ExecutableMemory() = default;
    ~ExecutableMemory();
    ExecutableMemory(const ExecutableMemory&) = delete;
    ExecutableMemory& operator=(const ExecutableMemory&) = delete;

    // Maps size bytes read-write; false when the system gives none.
    bool Allocate(std::size_t size);
    // Makes the written block read-execute; false when the system refuses.
    bool MakeExecutable();
    void Release();

    // Makes the next Allocate or MakeExecutable calls fail, so that tests
    // reach the fall-back paths.
    static void RefuseForTesting(int allocations, int protections);

    unsigned char* Data() const { return data; }
    std::size_t Size() const { return size; }
    bool Executable() const { return executable; }

private:
    unsigned char* data = nullptr;
    std::size_t size = 0;  // mapped bytes, whole pages
    bool executable = false;
};

}  // namespace warp
