/*
 * Turns operations on registers, cells and block offsets into x86-64 bytes, which all pass through
 * Byte, where offset advances whether or not anything is written. The three Sse forms share
 * SseOpcode and then add their own operand byte and displacement. Relative distances are worked
 * out from the current offset, so the order of emission matters. A counting run and a writing run
 * need the same calls and the same base to agree on the layout.
 */
#include "kernel/warp/x64emitter.h"

#include <cstring>

namespace warp {

namespace {

constexpr std::uint8_t nop = 0x90;

bool FitsInt8(std::int64_t v) { return v >= -128 && v <= 127; }
bool FitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::int64_t Distance(const void* to, const void* from)
{
    // Subtracts as unsigned, so a cell below the base wraps and the cast gives the negative
    // distance: 8 bytes below gives -8.
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from));
}

}  // namespace

bool NearBase(const void* cell, const void* base) { return base && FitsInt32(Distance(cell, base)); }

void X64Emitter::Byte(std::uint8_t b)
{
    if (out) out[offset] = b;
    ++offset;
}

void X64Emitter::Bytes(std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes) Byte(b);
}

void X64Emitter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

void X64Emitter::U64(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Keeps only the low 32 bits without a check, so the caller must know that the distance fits.
void X64Emitter::Displacement(std::int64_t d) { U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(d))); }

void X64Emitter::MoveImmediate64(int gpr, std::uint64_t value)
{
    Bytes({0x48, static_cast<std::uint8_t>(0xB8 + gpr)});
    U64(value);
}

void X64Emitter::SseOpcode(std::uint8_t prefix, std::uint8_t opcode, int reg, int rm)
{
    Byte(prefix);
    // REX must stand directly before 0F, after the mandatory prefix. Register 9 in reg with rm 0
    // gives 0x44; when both are below 8 the byte is left out.
    const std::uint8_t rex = static_cast<std::uint8_t>(0x40 | (reg >= 8 ? 4 : 0) | (rm >= 8 ? 1 : 0));
    if (rex != 0x40) Byte(rex);
    Bytes({0x0F, opcode});
}

void X64Emitter::SseCell(std::uint8_t prefix, std::uint8_t opcode, int reg, const void* cell)
{
    if (NearBase(cell, base)) {
        SseOpcode(prefix, opcode, reg, 0);
        Byte(static_cast<std::uint8_t>(0x80 | (reg & 7) << 3 | 3));  // [rbx + disp32]
        Displacement(Distance(cell, base));
    } else {
        MoveImmediate64(0, reinterpret_cast<std::uintptr_t>(cell));
        SseOpcode(prefix, opcode, reg, 0);
        Byte(static_cast<std::uint8_t>((reg & 7) << 3));  // [rax]
    }
}

void X64Emitter::SseConstant(std::uint8_t prefix, std::uint8_t opcode, int reg, std::size_t constantOffset)
{
    SseOpcode(prefix, opcode, reg, 0);
    Byte(static_cast<std::uint8_t>((reg & 7) << 3 | 5));  // [rip + disp32]
    // rip counts from the end of the instruction, 4 bytes past the start of this field: a constant
    // at 200 with the field at 100 gives 96.
    Displacement(static_cast<std::int64_t>(constantOffset) - static_cast<std::int64_t>(offset + 4));
}

void X64Emitter::SseRegisters(std::uint8_t prefix, std::uint8_t opcode, int reg, int rm)
{
    SseOpcode(prefix, opcode, reg, rm);
    Byte(static_cast<std::uint8_t>(0xC0 | (reg & 7) << 3 | (rm & 7)));
}

void X64Emitter::Jump(std::size_t target)
{
    // Measured from the end of the 2-byte short form: from offset 100 to 110 gives 8. The padding
    // behind it is never reached by falling through.
    const std::int64_t shortDistance = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(offset + 2);
    if (FitsInt8(shortDistance)) {
        Bytes({0xEB, static_cast<std::uint8_t>(shortDistance), nop, nop, nop});
    } else {
        Byte(0xE9);
        Displacement(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(offset + 4));
    }
}

void X64Emitter::JumpIf(Condition c, std::size_t target)
{
    const auto cc = static_cast<std::uint8_t>(c);
    const std::int64_t shortDistance = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(offset + 2);
    if (FitsInt8(shortDistance)) {
        // Here the padding does run when the condition fails, so it must consist of harmless
        // instructions.
        Bytes({static_cast<std::uint8_t>(0x70 + cc), static_cast<std::uint8_t>(shortDistance), nop, nop, nop, nop});
    } else {
        Bytes({0x0F, static_cast<std::uint8_t>(0x80 + cc)});
        Displacement(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(offset + 4));
    }
}

void X64Emitter::SetIf(Condition c, int byteRegister)
{
    Bytes({0x0F, static_cast<std::uint8_t>(0x90 + static_cast<std::uint8_t>(c)), static_cast<std::uint8_t>(0xC0 | byteRegister)});
}

}  // namespace warp
