#pragma once
// A small x86-64 encoder for the warp compiler: SSE2 scalar arithmetic on
// double cells, compares, set-on-condition, calls and jumps. Every form has
// a size fixed by its operands' addresses alone (jumps are padded to their
// near size), so a counting pass lays the block out before any code is
// written. With no output buffer the emitter only counts.
//
// Cells are addressed as [rbx + disp32] when they lie within 2 GiB of the
// base held in rbx, else through rax loaded with the absolute address
// (which clobbers rax). Constants in the block are addressed relative to
// rip by their offset in the block.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace warp {

// Condition codes of jcc and setcc.
enum class Condition : std::uint8_t {
    below = 0x2, aboveOrEqual = 0x3, equal = 0x4, notEqual = 0x5, belowOrEqual = 0x6, above = 0x7,
};
inline Condition Negate(Condition c) { return static_cast<Condition>(static_cast<std::uint8_t>(c) ^ 1); }

// SSE opcodes (after 0x0F) used with the F2 (scalar double) or 66 prefix.
namespace sse {
constexpr std::uint8_t load = 0x10, store = 0x11, sqrt = 0x51, andpd = 0x54, xorpd = 0x57, add = 0x58, mul = 0x59,
                       sub = 0x5C, div = 0x5E, ucomisd = 0x2E, cvtsi2sd = 0x2A, movapd = 0x28;
constexpr std::uint8_t scalar = 0xF2, packed = 0x66;
}  // namespace sse

class X64Emitter {
public:
    // out: where offset 0 of the block is written, or null to count only.
    // base: the value rbx holds while the code runs.
    X64Emitter(unsigned char* out, std::size_t offset, const void* base) : out(out), offset(offset), base(base) {}

    std::size_t Offset() const { return offset; }

    void Bytes(std::initializer_list<std::uint8_t> bytes);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);

    // prefix 0F opcode with xmm reg (0-15) and a cell (or constant) operand;
    // xmm8-15 take a REX prefix, one byte more.
    void SseCell(std::uint8_t prefix, std::uint8_t opcode, int reg, const void* cell);
    void SseConstant(std::uint8_t prefix, std::uint8_t opcode, int reg, std::size_t constantOffset);
    void SseRegisters(std::uint8_t prefix, std::uint8_t opcode, int reg, int rm);  // rm: xmm, or eax for cvtsi2sd

    void LoadCell(int reg, const void* cell) { SseCell(sse::scalar, sse::load, reg, cell); }
    void StoreCell(const void* cell, int reg) { SseCell(sse::scalar, sse::store, reg, cell); }

    // A 5-byte jmp or 6-byte jcc: short and padded with no-operations when
    // the target is near enough, near otherwise.
    void Jump(std::size_t target);
    void JumpIf(Condition c, std::size_t target);

    // setcc into cl (1) or dl (2).
    void SetIf(Condition c, int byteRegister);
    void MoveImmediate64(int gpr, std::uint64_t value);  // mov r64, imm64 (rax 0, rdi 7)

private:
    void Byte(std::uint8_t b);
    void SseOpcode(std::uint8_t prefix, std::uint8_t opcode, int reg, int rm);
    void Displacement(std::int64_t d);

    unsigned char* out;
    std::size_t offset;
    const void* base;
};

// Whether a cell can be reached from the base with a 32-bit displacement.
bool NearBase(const void* cell, const void* base);

}  // namespace warp
